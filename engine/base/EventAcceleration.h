/*
 * Carries a copy of an acceleration reading, handed out by a pointer that lasts as long as the
 * event.
 */
#pragma once

#include "base/Acceleration.h"
#include "base/Event.h"

namespace kite {

class EventAcceleration : public Event
{
public:
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace kite
