/*
 * Sets up the state shared by all listeners and implements the listener for custom events. A
 * custom listener keeps the caller's callback in its own field and gives the base a wrapper, so an
 * event goes from _onEvent through the wrapper to that callback.
 */
#include "base/EventListener.h"

#include <new>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"

namespace kite {

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable()
{
    return _onEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    return ktCreate(new (std::nothrow) EventListenerCustom(),
                    [&](EventListenerCustom* listener) { return listener->init(eventName, callback); });
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    // The wrapper captures this listener, so clone goes through init to get a wrapper of its own
    // instead of copying _onEvent.
    auto wrapper = [this](Event* event) {
        if (_onCustomEvent)
            _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, wrapper);
}

bool EventListenerCustom::checkAvailable()
{
    // The wrapper is set even for an empty callback, so the base check alone would pass.
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone()
{
    return ktCreate(new (std::nothrow) EventListenerCustom(),
                    [&](EventListenerCustom* listener) { return listener->init(_listenerID, _onCustomEvent); });
}

} // namespace kite
