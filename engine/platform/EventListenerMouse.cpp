/*
 * Routes mouse events to four optional callbacks, chosen by the event's type. One wrapper is
 * registered with the base listener and looks the callback up when an event arrives, so callbacks
 * can be set or replaced after creation.
 */
#include "platform/EventListenerMouse.h"

#include <new>

#include "platform/EventMouse.h"

namespace kite {

const std::string EventListenerMouse::LISTENER_ID = "__kt_mouse";

EventListenerMouse* EventListenerMouse::create()
{
    return ktCreate(new (std::nothrow) EventListenerMouse(),
                    [&](EventListenerMouse* listener) { return listener->init(); });
}

bool EventListenerMouse::init()
{
    // The wrapper captures this and so serves one object only. That is why clone() goes through
    // create(), which builds a new wrapper for the copy, and then copies just the callbacks.
    auto wrapper = [this](Event* event) {
        std::function<void(Event*)>* callback = nullptr;
        switch (static_cast<EventMouse*>(event)->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        default:
            break;
        }
        // Calling an empty std::function would throw, so events without a handler are ignored.
        if (callback && *callback)
            (*callback)(event);
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, wrapper);
}

EventListenerMouse* EventListenerMouse::clone()
{
    auto* copy = create();
    if (!copy)
        return nullptr;
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

} // namespace kite
