#pragma once

#include <vector>

#include "2d/Node.h"
#include "base/EventKeyboard.h"
#include "base/EventTouch.h"
#include "platform/Touch.h"

namespace kite {

class __Set;
class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;

// A node the size of the window that, on demand, listens for touches, keys and accelerometer
// samples and forwards them to the script engine.
class Layer : public Node
{
public:
    static Layer* create();

    Layer();
    ~Layer() override = default;

    bool init() override;
    std::string getDescription() const override;

    // Old-style entry points, kept so older subclasses still compile; nothing calls them.
    virtual bool ktTouchBegan(Touch* touch, Event* event);
    virtual void ktTouchMoved(Touch* touch, Event* event);
    virtual void ktTouchEnded(Touch* touch, Event* event);
    virtual void ktTouchCancelled(Touch* touch, Event* event);
    virtual void ktTouchesBegan(__Set* touches, Event* event);
    virtual void ktTouchesMoved(__Set* touches, Event* event);
    virtual void ktTouchesEnded(__Set* touches, Event* event);
    virtual void ktTouchesCancelled(__Set* touches, Event* event);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void didAccelerate(Acceleration* accelerationValue);
    virtual void onAcceleration(Acceleration* acc, Event* event);

    virtual void registerWithTouchDispatcher();

    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Seconds between samples; only applies while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // Forward a touch (or a batch of touches) to a Lua engine; the engine's answer, 0 otherwise.
    int executeScriptTouchHandler(EventTouch::EventCode eventType, Touch* touch, Event* event);
    int executeScriptTouchesHandler(EventTouch::EventCode eventType, const std::vector<Touch*>& touches, Event* event);

protected:
    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Owned by the event dispatcher; these are the ones this layer installed.
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

} // namespace kite
