#pragma once

#include <string>

#include "game/BaseMediator.h"

// Turns "show_alert" (a showAlertParam) into message-box panel operations: the first opens an
// "Alert" panel held by a BaseMediator named "Alert"; while that is registered, later ones hand
// their message to the same box and enable it.
class AlertMediator : public BaseMediator
{
public:
    static constexpr const char* ALERT_MEDIATOR = "alert_mediator";
    static RuntimeMediator classAlertMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit AlertMediator(const std::string& mediatorName = ALERT_MEDIATOR, const void* viewComponent = nullptr);

    // "show_alert".
    Mvc::Interfaces::IAggregate<std::string>* listNotificationInterests() const override;
    void handleNotification(const Mvc::Interfaces::INotification& notification) override;
    RuntimeMediator* getRuntimeMediator() const override;
};
