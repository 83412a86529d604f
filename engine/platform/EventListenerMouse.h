/*
 * Declares a mouse listener that is configured by assigning its public callbacks.
 */
#pragma once

#include "base/EventListener.h"

namespace kite {

class EventListenerMouse : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    // No callback is mandatory, so a listener with none set still counts as available.
    bool checkAvailable() override { return true; }
    EventListenerMouse* clone() override;

    std::function<void(Event*)> onMouseDown;
    std::function<void(Event*)> onMouseUp;
    std::function<void(Event*)> onMouseMove;
    std::function<void(Event*)> onMouseScroll;

protected:
    EventListenerMouse() = default;
    bool init();
};

} // namespace kite
