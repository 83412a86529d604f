/*
 * Takes the queue side of a broadcast straight to the proxy and turns show, hide and close into
 * one uiOperatorParam sent as "ui_operator". Whether a mediator named "Broadcast" is registered in
 * the facade decides between opening a new panel and acting on the existing one. The panel
 * receives the same proxy pointer as this mediator, so what is queued here is what the panel can
 * take out.
 */
#include "game/BroadcastMediator.h"

#include <list>

#include "game/AppFacade.h"
#include "game/Broadcast.h"
#include "game/BroadcastProxy.h"
#include "game/CAppConsts.h"
#include "game/uiOperatorParam.h"
#include "mvc/interfaces/IFacade.h"
#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/StdContainerAggregate.h"
#include "net/ProtocolUtils.h"

namespace {
const char kClassName[] = "BroadcastMediator";
} // namespace

RuntimeMediator BroadcastMediator::classBroadcastMediator;

// Constructed during static initialization: it fills the record and links it, which lets
// RuntimeMediator::load find the class by name.
static MEDIATOR_CLASSINIT s_initBroadcastMediator(&BroadcastMediator::classBroadcastMediator, kClassName,
                                                  BroadcastMediator::BROADCAST_MEDIATOR,
                                                  &BroadcastMediator::createMediator, &BaseMediator::classBaseMediator);

Mvc::Interfaces::IMediator* BroadcastMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new BroadcastMediator(mediatorName, viewComponent);
}

// The cast is to a reference, so a proxy of another class throws std::bad_cast instead of leaving
// a null pointer; handleNotification therefore uses _broadcastProxy without a check.
BroadcastMediator::BroadcastMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseMediator(mediatorName, viewComponent),
      _broadcastProxy(&dynamic_cast<BroadcastProxy&>(
          AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->retrieveProxy(BroadcastProxy::BROADCAST_PROXY)))
{
}

Mvc::Interfaces::IAggregate<std::string>* BroadcastMediator::listNotificationInterests() const
{
    // Keep this list in step with the branches of handleNotification: a name missing here is not
    // delivered, and one without a branch is ignored there.
    return new Mvc::Patterns::StdContainerAggregate<std::list<std::string>>(
        std::list<std::string>{CAppConsts::CATCH_BROADCAST, CAppConsts::SHOW_BROADCAST, CAppConsts::HIDE_BROADCAST,
                               CAppConsts::CLOSE_BROADCAST});
}

RuntimeMediator* BroadcastMediator::getRuntimeMediator() const
{
    return &classBroadcastMediator;
}

void BroadcastMediator::handleNotification(const Mvc::Interfaces::INotification& notification)
{
    const std::string& name = notification.getName();
    // Queuing needs no panel, so this case returns before any UI parameter is built. The cast is
    // unchecked: the sender must pass a ProtocolUtils or null.
    if (name == CAppConsts::CATCH_BROADCAST) {
        if (const auto* body = static_cast<const ProtocolUtils*>(notification.getBody()))
            _broadcastProxy->catchBroadcast(body->proTag, body->pData, body->uLen, body->errCode);
        return;
    }
    Mvc::Interfaces::IFacade* facade = getFacade();
    uiOperatorParam param;
    param.layer = EUI_TIP;
    if (name == CAppConsts::SHOW_BROADCAST) {
        if (facade->hasMediator("Broadcast")) {
            param.op = UIOP_SHOW;
        } else {
            param.op = UIOP_OPEN;
            RuntimePanel* record = RuntimePanel::load("Broadcast");
            auto* panel = record ? static_cast<Broadcast*>(record->createObject()) : nullptr;
            if (!panel)
                return;
            // Set before the open request goes out, so the panel already has its queue when it is
            // opened.
            panel->setBroadcastProxy(_broadcastProxy);
            // The explicit BasePanel cast fixes which address is stored: the view component
            // travels as a void pointer, which may only be cast back to the type it came from.
            param.mediator = new BaseMediator("Broadcast", static_cast<BasePanel*>(panel));
        }
    } else if (name == CAppConsts::HIDE_BROADCAST) {
        param.op = UIOP_HIDE;
    } else if (name == CAppConsts::CLOSE_BROADCAST) {
        param.op = UIOP_CLOSE;
    } else {
        return;
    }
    // Still null for every case but a fresh open. The lookup yields a reference, so presence is
    // tested first, and a hide or close without a panel ends here with nothing sent.
    if (!param.mediator) {
        if (!facade->hasMediator("Broadcast"))
            return;
        param.mediator = &facade->retrieveMediator("Broadcast");
    }
    // The parameter lives on this stack frame, so a receiver must not keep its address after the
    // call.
    sendNotification(CAppConsts::UI_OPERATOR, &param, "");
}
