#pragma once

#include <vector>

#include "base/Event.h"

namespace kite {

class Touch;

// One batch of touch changes; the touches are borrowed for the dispatch.
class EventTouch : public Event
{
public:
    enum class EventCode
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3
    };
    static const int MAX_TOUCHES = 15;

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace kite
