#pragma once

#include <string>

#include "game/BaseMediator.h"

class BroadcastProxy;

// Turns the broadcast notifications into operations of the broadcast bar, whose messages queue
// in "broadcast_proxy". The panel side (queuing, opening, showing, hiding and closing the
// "Broadcast" panel) arrives with the panels; until then the notifications are received and
// nothing is shown.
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
    RuntimeMediator* getRuntimeMediator() const override;

    BroadcastProxy* getBroadcastProxy() const { return _broadcastProxy; }

private:
    BroadcastProxy* _broadcastProxy;
};
