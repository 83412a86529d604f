#pragma once

#include <string>

#include "game/BaseMediator.h"

class BroadcastProxy;

// Turns the broadcast notifications into operations of the broadcast bar, whose messages queue
// in "broadcast_proxy": "catch_broadcast" queues, "show_broadcast" opens the "Broadcast" panel
// (held by a BaseMediator named "Broadcast") or shows it, "hide_broadcast" and "close_broadcast"
// hide and close it.
class BroadcastMediator : public BaseMediator
{
public:
    static constexpr const char* BROADCAST_MEDIATOR = "broadcast_mediator";
    static RuntimeMediator classBroadcastMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    // Looks "broadcast_proxy" up in the facade "AppMvc", which must have it.
    explicit BroadcastMediator(const std::string& mediatorName = BROADCAST_MEDIATOR,
                               const void* viewComponent = nullptr);

    // "catch_broadcast", "show_broadcast", "hide_broadcast", "close_broadcast".
    Mvc::Interfaces::IAggregate<std::string>* listNotificationInterests() const override;
    void handleNotification(const Mvc::Interfaces::INotification& notification) override;
    RuntimeMediator* getRuntimeMediator() const override;

    BroadcastProxy* getBroadcastProxy() const { return _broadcastProxy; }

private:
    BroadcastProxy* _broadcastProxy;
};
