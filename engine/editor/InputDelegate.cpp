/*
 * Turns the touch, accelerometer and keypad switches into listeners on the director's event
 * dispatcher and forwards their events to virtual handlers. The setters use attach and detach,
 * which keep the stored pointer, the registration and one reference in step. The listeners'
 * lambdas hold a plain this pointer, so a listener has to be unregistered before its object dies;
 * the destructor does that. Changing the touch mode or priority while touch is on rebuilds the
 * touch listener from the stored values.
 */
#include "editor/InputDelegate.h"

#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "platform/Device.h"
#include "platform/PlatformHost.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace studio {

using kite::Event;
using kite::Touch;

namespace {

// Registers listener at the fixed priority and keeps one reference in slot.
void attach(kite::EventListener*& slot, kite::EventListener* listener, int priority)
{
    // The old value is overwritten without a release, so the slot must be empty here. The setters
    // attach only after a detach or when their flag was off. A null listener leaves the slot null,
    // which detach accepts.
    slot = listener;
    if (!listener)
        return;
    listener->retain();
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
}

// Unregisters the listener in slot (while a director is there to hold it) and lets it go.
void detach(kite::EventListener*& slot)
{
    if (!slot)
        return;
    if (kite::Director* director = kite::Director::peekInstance()) {
        if (kite::EventDispatcher* dispatcher = director->getEventDispatcher())
            dispatcher->removeEventListener(slot);
    }
    // Released only after the removal, which is still handed this pointer. Clearing the slot makes
    // a second detach do nothing.
    slot->release();
    slot = nullptr;
}

} // namespace

InputDelegate::~InputDelegate()
{
    detach(_touchListener);
    detach(_accelerometerListener);
    detach(_keyboardListener);
    // Switching needs the director's scheduler: without one, asking would make a new director.
    if (kite::PlatformHost::peek())
        kite::Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    // The flag has to change on each call: setTouchMode and setTouchPriority call this with false
    // and then true, and both calls must get past the check above.
    _touchEnabled = enabled;
    if (!enabled) {
        detach(_touchListener);
        return;
    }
    // Mode and priority are fixed into the listener when it is built, so a later change of either
    // needs a new listener.
    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = kite::EventListenerTouchOneByOne::create();
        if (listener) {
            listener->setSwallowTouches(true);
            listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        }
        attach(_touchListener, listener, _touchPriority);
    } else {
        auto* listener = kite::EventListenerTouchAllAtOnce::create();
        if (listener) {
            listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        }
        attach(_touchListener, listener, _touchPriority);
    }
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    // Does nothing when switching on, as the slot is then empty. When switching off, the listener
    // goes before the device is stopped.
    detach(_accelerometerListener);
    kite::Device::setAccelerometerEnabled(enabled);
    if (enabled) {
        attach(_accelerometerListener,
               kite::EventListenerAcceleration::create(
                   [this](kite::Acceleration* acc, Event* e) { onAcceleration(acc, e); }),
               -1);
    }
}

void InputDelegate::setKeypadEnabled(bool enabled)
{
    if (_keypadEnabled == enabled)
        return;
    _keypadEnabled = enabled;
    detach(_keyboardListener);
    if (!enabled)
        return;
    auto* listener = kite::EventListenerKeyboard::create();
    if (listener) {
        listener->onKeyPressed = [this](kite::EventKeyboard::KeyCode k, Event* e) { onKeyPressed(k, e); };
        listener->onKeyReleased = [this](kite::EventKeyboard::KeyCode k, Event* e) { onKeyReleased(k, e); };
    }
    attach(_keyboardListener, listener, -1);
}

void InputDelegate::setTouchMode(Touch::DispatchMode mode)
{
    if (_touchMode == mode)
        return;
    // Must be stored before the off and on below, because setTouchEnabled(true) picks the listener
    // type from it. With touch off, the new mode waits until touch is next enabled.
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority)
{
    // Refused before anything changes: the listener in place keeps its priority.
    if (_touchPriority == priority ||
        !kite::EventDispatcher::acceptsFixedPriority(priority, "InputDelegate::setTouchPriority"))
        return;
    // With touch on at -1, a call with 5, if accepted, stores 5, detaches the listener registered
    // at -1 and attaches a new one at 5.
    _touchPriority = priority;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::didAccelerate(kite::Acceleration*) {}

bool InputDelegate::ktTouchBegan(Touch*, Event*)
{
    return false;
}

void InputDelegate::ktTouchMoved(Touch*, Event*) {}
void InputDelegate::ktTouchEnded(Touch*, Event*) {}
void InputDelegate::ktTouchCancelled(Touch*, Event*) {}
void InputDelegate::ktTouchesBegan(kite::__Set*, Event*) {}
void InputDelegate::ktTouchesMoved(kite::__Set*, Event*) {}
void InputDelegate::ktTouchesEnded(kite::__Set*, Event*) {}
void InputDelegate::ktTouchesCancelled(kite::__Set*, Event*) {}
void InputDelegate::onAcceleration(kite::Acceleration*, Event*) {}
void InputDelegate::onKeyPressed(kite::EventKeyboard::KeyCode, Event*) {}
void InputDelegate::onKeyReleased(kite::EventKeyboard::KeyCode, Event*) {}

bool InputDelegate::onTouchBegan(Touch*, Event*)
{
    // Differs from ktTouchBegan, which returns false: in one-by-one mode a subclass that doesn't
    // override this answers true for each touch.
    return true;
}

void InputDelegate::onTouchMoved(Touch*, Event*) {}
void InputDelegate::onTouchEnded(Touch*, Event*) {}
void InputDelegate::onTouchCancelled(Touch*, Event*) {}
void InputDelegate::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

} // namespace studio
