/*
 * A listener for acceleration events. The callback given to create is reached through a wrapper
 * stored in the base, and clone builds a fresh listener from the same callback.
 */
#pragma once

#include "base/EventListener.h"

namespace kite {

class Acceleration;

class EventListenerAcceleration : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

protected:
    EventListenerAcceleration() = default;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    std::function<void(Acceleration*, Event*)> _onAccelerationEvent;
};

} // namespace kite
