#pragma once

#include <string>

#include "game/BaseMediator.h"

// Turns "show_alert" into message-box panel operations. The panel side (opening the "Alert"
// panel and handing it the message) arrives with the panels; until then the notification is
// received and nothing is shown.
class AlertMediator : public BaseMediator
{
public:
    static constexpr const char* ALERT_MEDIATOR = "alert_mediator";
    static RuntimeMediator classAlertMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit AlertMediator(const std::string& mediatorName = ALERT_MEDIATOR, const void* viewComponent = nullptr);

    // "show_alert".
    Mvc::Interfaces::IAggregate<std::string>* listNotificationInterests() const override;
    RuntimeMediator* getRuntimeMediator() const override;
};
