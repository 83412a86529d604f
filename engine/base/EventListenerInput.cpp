/*
 * Implements the keyboard, acceleration and focus listeners and defines their listener IDs, along
 * with the controller one. Each init gives the base a wrapper that casts the generic event to its
 * concrete class and calls the user's callback. The casts are unchecked, so a listener must
 * receive only events of its own kind.
 */
#include <new>

#include "base/EventAcceleration.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerController.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"

namespace kite {

const std::string EventListenerKeyboard::LISTENER_ID = "__kt_keyboard";
const std::string EventListenerAcceleration::LISTENER_ID = "__kt_acceleration";
const std::string EventListenerFocus::LISTENER_ID = "__kt_focus_event";
const std::string EventListenerController::LISTENER_ID = "__kt_controller";

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return ktCreate(new (std::nothrow) EventListenerKeyboard(),
                    [&](EventListenerKeyboard* listener) { return listener->init(); });
}

bool EventListenerKeyboard::init()
{
    // The callbacks are looked up when an event arrives, so they can be assigned or replaced after
    // create.
    auto wrapper = [this](Event* event) {
        auto* key = static_cast<EventKeyboard*>(event);
        // A press with no onKeyPressed set ends here; it does not fall through to the release
        // callback.
        if (key->isPressed()) {
            if (onKeyPressed)
                onKeyPressed(key->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(key->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, wrapper);
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    auto* copy = create();
    if (!copy)
        return nullptr;
    // Only the user callbacks are copied. The wrapper from create already captures the copy, while
    // this listener's _onEvent would call back into this listener.
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    return ktCreate(new (std::nothrow) EventListenerAcceleration(),
                    [&](EventListenerAcceleration* listener) { return listener->init(callback); });
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    auto wrapper = [this](Event* event) {
        auto* acc = static_cast<EventAcceleration*>(event);
        if (_onAccelerationEvent)
            _onAccelerationEvent(acc->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, wrapper))
        return false;
    // Storing the callback after the base init is soon enough, because the wrapper reads the field
    // only when called.
    _onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable()
{
    // After init _onEvent holds a wrapper, so only the user's callback tells whether there is
    // anything to call.
    return _onAccelerationEvent != nullptr;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(_onAccelerationEvent);
}

EventListenerFocus* EventListenerFocus::create()
{
    return ktCreate(new (std::nothrow) EventListenerFocus(),
                    [&](EventListenerFocus* listener) { return listener->init(); });
}

bool EventListenerFocus::init()
{
    auto wrapper = [this](Event* event) {
        auto* focus = static_cast<EventFocus*>(event);
        if (onFocusChanged)
            onFocusChanged(focus->getWidgetLoseFocus(), focus->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, wrapper);
}

EventListenerFocus* EventListenerFocus::clone()
{
    auto* copy = create();
    if (copy)
        copy->onFocusChanged = onFocusChanged;
    return copy;
}

} // namespace kite
