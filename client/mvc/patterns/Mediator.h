#pragma once

#include <string>

#include "mvc/interfaces/IMediator.h"
#include "mvc/patterns/Notifier.h"

namespace Mvc::Patterns {

// The base of mediators: a name and a view component it does not own. It is interested in
// nothing and ignores what it is sent.
class Mediator : public Notifier, public virtual Interfaces::IMediator
{
public:
    explicit Mediator(const std::string& mediatorName, const void* viewComponent = nullptr)
        : _mediatorName(mediatorName), _viewComponent(viewComponent)
    {
    }
    ~Mediator() override = default;

    const std::string& getMediatorName() const override { return _mediatorName; }
    void setViewComponent(const void* viewComponent) override { _viewComponent = viewComponent; }
    const void* getViewComponent() const override { return _viewComponent; }
    Interfaces::IAggregate<std::string>* listNotificationInterests() const override;
    void handleNotification(const Interfaces::INotification& notification) override;
    void onRegister() override {}
    void onRemove() override {}

protected:
    std::string _mediatorName;
    const void* _viewComponent;
};

} // namespace Mvc::Patterns
