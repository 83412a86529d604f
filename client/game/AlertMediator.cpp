/*
 * Routes each alert request to a message box in two moves: it first gives the panel its text and
 * answers through catchAlert, then sends a panel operation that opens or enables it. Whether the
 * facade already has a mediator named "Alert" decides between the two operations and where the
 * panel comes from.
 */
#include "game/AlertMediator.h"

#include <list>

#include "game/Alert.h"
#include "game/CAppConsts.h"
#include "game/uiOperatorParam.h"
#include "mvc/interfaces/IFacade.h"
#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace {
const char kClassName[] = "AlertMediator";
} // namespace

RuntimeMediator AlertMediator::classAlertMediator;

// Defined after classAlertMediator because objects in one source file are initialised in order, so
// the record is ready when it is passed here.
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

void AlertMediator::handleNotification(const Mvc::Interfaces::INotification& notification)
{
    // The body is an untyped pointer, so the name is the only evidence that the cast below is
    // right.
    if (notification.getName() != CAppConsts::SHOW_ALERT || !notification.getBody())
        return;
    const auto* alert = static_cast<const showAlertParam*>(notification.getBody());
    Mvc::Interfaces::IFacade* facade = getFacade();
    // Lives on the stack: a receiver must not keep the pointer sent below after this call returns.
    uiOperatorParam param;
    param.layer = EUI_TIP;
    Alert* panel = nullptr;
    if (facade->hasMediator("Alert")) {
        param.op = UIOP_ENABLE;
        param.mediator = &facade->retrieveMediator("Alert");
        // The view component comes back as a const void pointer; the cast relies on this name
        // being registered only for an Alert panel.
        panel = static_cast<Alert*>(const_cast<void*>(param.mediator->getViewComponent()));
    } else {
        param.op = UIOP_OPEN;
        RuntimePanel* record = RuntimePanel::load("Alert");
        panel = record ? static_cast<Alert*>(record->createObject()) : nullptr;
        // Without a panel there is nothing to open, so no operation is sent and the request is
        // dropped.
        if (!panel)
            return;
        param.mediator = new BaseMediator("Alert", static_cast<BasePanel*>(panel));
    }
    if (panel) {
        panel->setVisible(true);
        // Filled before the operation is sent. The script names may be passed as bare pointers
        // because catchAlert copies them into its own strings.
        panel->catchAlert(alert->type, alert->text, alert->okCallback, alert->cancelCallback, alert->okScript.c_str(),
                          alert->cancelScript.c_str());
    }
    sendNotification(CAppConsts::UI_OPERATOR, &param, "");
}
