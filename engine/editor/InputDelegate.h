#pragma once

#include <vector>

#include "base/EventKeyboard.h"
#include "platform/Touch.h"

namespace kite {
class __Set;
class Acceleration;
class Event;
class EventListener;
} // namespace kite

namespace studio {

// Touch, accelerometer and keypad switches for an object that is not a layer: each switch
// registers one listener with the director's event dispatcher at a fixed priority. The handlers do
// nothing; subclasses override them.
class InputDelegate
{
public:
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // Re-registers the touch listener while touch is on.
    virtual void setTouchMode(kite::Touch::DispatchMode mode);
    virtual kite::Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // Old-style entry points, kept for subclasses written against them; nothing calls them.
    virtual void didAccelerate(kite::Acceleration* accelerationValue);
    virtual bool ktTouchBegan(kite::Touch* touch, kite::Event* event);
    virtual void ktTouchMoved(kite::Touch* touch, kite::Event* event);
    virtual void ktTouchEnded(kite::Touch* touch, kite::Event* event);
    virtual void ktTouchCancelled(kite::Touch* touch, kite::Event* event);
    virtual void ktTouchesBegan(kite::__Set* touches, kite::Event* event);
    virtual void ktTouchesMoved(kite::__Set* touches, kite::Event* event);
    virtual void ktTouchesEnded(kite::__Set* touches, kite::Event* event);
    virtual void ktTouchesCancelled(kite::__Set* touches, kite::Event* event);

    virtual void onAcceleration(kite::Acceleration* acc, kite::Event* event);
    virtual void onKeyPressed(kite::EventKeyboard::KeyCode keyCode, kite::Event* event);
    virtual void onKeyReleased(kite::EventKeyboard::KeyCode keyCode, kite::Event* event);
    virtual bool onTouchBegan(kite::Touch* touch, kite::Event* event);
    virtual void onTouchMoved(kite::Touch* touch, kite::Event* event);
    virtual void onTouchEnded(kite::Touch* touch, kite::Event* event);
    virtual void onTouchCancelled(kite::Touch* touch, kite::Event* event);
    virtual void onTouchesBegan(const std::vector<kite::Touch*>& touches, kite::Event* event);
    virtual void onTouchesMoved(const std::vector<kite::Touch*>& touches, kite::Event* event);
    virtual void onTouchesEnded(const std::vector<kite::Touch*>& touches, kite::Event* event);
    virtual void onTouchesCancelled(const std::vector<kite::Touch*>& touches, kite::Event* event);

protected:
    InputDelegate() = default;

    bool _touchEnabled = false;
    // Each listener is held here as well as by the dispatcher, so removing it stays safe after
    // the dispatcher has let go of everything.
    kite::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    kite::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    kite::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    kite::Touch::DispatchMode _touchMode = kite::Touch::DispatchMode::ALL_AT_ONCE;

private:
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;
};

} // namespace studio
