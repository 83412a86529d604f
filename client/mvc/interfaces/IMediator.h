#pragma once

#include <string>

#include "mvc/interfaces/IAggregate.h"
#include "mvc/interfaces/INotifier.h"

namespace Mvc::Interfaces {

class INotification;

class IMediator : public virtual INotifier
{
public:
    ~IMediator() override = default;
    virtual const std::string& getMediatorName() const = 0;
    virtual void setViewComponent(const void* viewComponent) = 0;
    virtual const void* getViewComponent() const = 0;
    // The names this mediator handles, as a new aggregate the caller deletes.
    virtual IAggregate<std::string>* listNotificationInterests() const = 0;
    virtual void handleNotification(const INotification& notification) = 0;
    virtual void onRegister() = 0;
    virtual void onRemove() = 0;
};

} // namespace Mvc::Interfaces
