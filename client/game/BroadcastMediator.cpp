#include "game/BroadcastMediator.h"

#include <list>

#include "app/AppFacade.h"
#include "app/CAppConsts.h"
#include "game/BroadcastProxy.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace {
const char kClassName[] = "BroadcastMediator";
} // namespace

RuntimeMediator BroadcastMediator::classBroadcastMediator;

static MEDIATOR_CLASSINIT s_initBroadcastMediator(&BroadcastMediator::classBroadcastMediator, kClassName,
                                                  BroadcastMediator::BROADCAST_MEDIATOR,
                                                  &BroadcastMediator::createMediator, &BaseMediator::classBaseMediator);

Mvc::Interfaces::IMediator* BroadcastMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new BroadcastMediator(mediatorName, viewComponent);
}

BroadcastMediator::BroadcastMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseMediator(mediatorName, viewComponent),
      _broadcastProxy(&dynamic_cast<BroadcastProxy&>(
          AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->retrieveProxy(BroadcastProxy::BROADCAST_PROXY)))
{
}

Mvc::Interfaces::IAggregate<std::string>* BroadcastMediator::listNotificationInterests() const
{
    return new Mvc::Patterns::StdContainerAggregate<std::list<std::string>>(
        std::list<std::string>{CAppConsts::CATCH_BROADCAST, CAppConsts::SHOW_BROADCAST, CAppConsts::HIDE_BROADCAST,
                               CAppConsts::CLOSE_BROADCAST});
}

RuntimeMediator* BroadcastMediator::getRuntimeMediator() const
{
    return &classBroadcastMediator;
}
