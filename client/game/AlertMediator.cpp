#include "game/AlertMediator.h"

#include <list>

#include "app/CAppConsts.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace {
const char kClassName[] = "AlertMediator";
} // namespace

RuntimeMediator AlertMediator::classAlertMediator;

static MEDIATOR_CLASSINIT s_initAlertMediator(&AlertMediator::classAlertMediator, kClassName,
                                              AlertMediator::ALERT_MEDIATOR, &AlertMediator::createMediator,
                                              &BaseMediator::classBaseMediator);

Mvc::Interfaces::IMediator* AlertMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new AlertMediator(mediatorName, viewComponent);
}

AlertMediator::AlertMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseMediator(mediatorName, viewComponent)
{
}

Mvc::Interfaces::IAggregate<std::string>* AlertMediator::listNotificationInterests() const
{
    return new Mvc::Patterns::StdContainerAggregate<std::list<std::string>>(
        std::list<std::string>{CAppConsts::SHOW_ALERT});
}

RuntimeMediator* AlertMediator::getRuntimeMediator() const
{
    return &classAlertMediator;
}
