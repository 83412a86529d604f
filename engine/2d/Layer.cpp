/*
 * A window-sized node that turns touch, accelerometer and keyboard input into calls on its own
 * handlers. Enabling an input creates a listener and registers it with the event dispatcher for
 * this node; disabling it removes the listener and drops the pointer. The default handlers pass
 * most events on to the installed script engine when the layer belongs to a script. Touch mode and
 * swallowing are built into the touch listener, so changing either one while touches are on builds
 * a new listener.
 */
#include "2d/Layer.h"

#include <cstdio>
#include <new>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/ScriptEngineManager.h"
#include "platform/Device.h"

namespace kite {

namespace {

// Null when there is no manager or when it has no engine, so callers check a single result.
ScriptEngineProtocol* installedScriptEngine()
{
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    return manager ? manager->getScriptEngine() : nullptr;
}

} // namespace

Layer* Layer::create()
{
    return ktCreate(new (std::nothrow) Layer(), [&](Layer* layer) { return layer->init(); });
}

Layer::Layer()
{
    // The anchor is put in the middle but flagged as not counting for the position.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Layer::init()
{
    // Takes the window size as it is now; nothing here follows a later change of it.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    char buffer[48];
    // Large enough for any 32-bit tag: the longest, -2147483648, makes 27 characters.
    std::snprintf(buffer, sizeof(buffer), "<Layer | Tag = %d>", _tag);
    return buffer;
}

// ---- Old-style entry points --------------------------------------------------------

bool Layer::ktTouchBegan(Touch*, Event*)
{
    return false;
}

// The listeners created below call the onTouch and onKey handlers and none of these, so overriding
// one of these does not by itself receive input.
void Layer::ktTouchMoved(Touch*, Event*) {}
void Layer::ktTouchEnded(Touch*, Event*) {}
void Layer::ktTouchCancelled(Touch*, Event*) {}
void Layer::ktTouchesBegan(__Set*, Event*) {}
void Layer::ktTouchesMoved(__Set*, Event*) {}
void Layer::ktTouchesEnded(__Set*, Event*) {}
void Layer::ktTouchesCancelled(__Set*, Event*) {}
void Layer::didAccelerate(Acceleration*) {}
void Layer::registerWithTouchDispatcher() {}
void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}

// ---- Touches ------------------------------------------------------------------------

void Layer::setTouchEnabled(bool enabled)
{
    // Repeating the current state does nothing, which keeps one listener per layer.
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (enabled) {
        if (_touchListener)
            return;
        // The mode is read only here, when the listener is built: ONE_BY_ONE gets a call per touch
        // and may claim it, the other mode gets all touches of an event together.
        if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
            auto* listener = EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(_swallowsTouches);
            // The callbacks hold a bare pointer to the layer, so the listener must not fire after
            // the layer is gone.
            listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
            _touchListener = listener;
        } else {
            auto* listener = EventListenerTouchAllAtOnce::create();
            listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
            _touchListener = listener;
        }
        // Registered with this node as its place in the scene graph, which decides its order among
        // other listeners.
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        // Cleared so that the next enabling builds a new listener instead of stopping at the check
        // for an existing one.
        _touchListener = nullptr;
    }
}

void Layer::setTouchMode(Touch::DispatchMode mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled) {
        // Off and on again: only building a new listener applies the new mode.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    // Rebuilt for the same reason as in setTouchMode. Only a one-by-one listener uses the value;
    // for the other mode it is kept until the mode changes.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int Layer::executeScriptTouchHandler(EventTouch::EventCode eventType, Touch* touch, Event* event)
{
    // Touch events go to Lua layers only, whereas acceleration and key events go to layers of
    // every script type. Zero means that nobody handled the touch.
    if (_scriptType != kScriptTypeLua)
        return 0;
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (!engine)
        return 0;
    // The event data sits on the stack and holds plain pointers, so it is good only for the
    // duration of sendEvent.
    TouchScriptEventData data(static_cast<int>(eventType), this, touch, event);
    ScriptEvent scriptEvent(kTouchEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

int Layer::executeScriptTouchesHandler(EventTouch::EventCode eventType, const std::vector<Touch*>& touches,
                                       Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return 0;
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (!engine)
        return 0;
    TouchesScriptEventData data(static_cast<int>(eventType), this, touches, event);
    ScriptEvent scriptEvent(kTouchesEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    // The script's answer decides the claim: any non-zero result takes the touch. A Lua layer
    // without an installed engine gets 0 and so claims nothing.
    if (_scriptType == kScriptTypeLua)
        return executeScriptTouchHandler(EventTouch::EventCode::BEGAN, touch, event) != 0;
    // Without a script handler to ask, the layer claims every touch.
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    // The result is dropped: touches delivered together are not claimed one by one.
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::CANCELLED, touches, event);
}

// ---- Accelerometer ------------------------------------------------------------------

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);

    // The old listener goes in both directions, and the pointer is cleared with it, so enabling
    // always starts from a new one.
    _eventDispatcher->removeEventListener(_accelerationListener);
    _accelerationListener = nullptr;
    if (enabled) {
        _accelerationListener =
            EventListenerAcceleration::create([this](Acceleration* acc, Event* e) { onAcceleration(acc, e); });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

void Layer::setAccelerometerInterval(double interval)
{
    // The interval is not stored. It takes effect only while the accelerometer is on and the layer
    // is running, so it has to be set after both and again when needed.
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::onAcceleration(Acceleration* acc, Event*)
{
    // A layer without a script has no default reaction to acceleration.
    if (_scriptType == kScriptTypeNone)
        return;
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (!engine)
        return;
    BasicScriptEventData data(this, acc);
    ScriptEvent scriptEvent(kAccelerometerEvent, &data);
    engine->sendEvent(&scriptEvent);
}

// ---- Keyboard -----------------------------------------------------------------------

void Layer::setKeyboardEnabled(bool enabled)
{
    // Guards against registering a second listener when the state is already as asked.
    if (_keyboardEnabled == enabled)
        return;
    _keyboardEnabled = enabled;

    _eventDispatcher->removeEventListener(_keyboardListener);
    _keyboardListener = nullptr;
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _keyboardListener = listener;
    }
}

void Layer::setKeypadEnabled(bool enabled)
{
    // Keypad and keyboard share one flag and one listener, so switching either off stops both.
    setKeyboardEnabled(enabled);
}

// A press does nothing by default; scripts hear of a key only when it is released.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (!engine)
        return;
    // The key code travels as a plain integer, and whatever the script returns is ignored.
    KeypadScriptEventData data(static_cast<int>(keyCode), this);
    ScriptEvent scriptEvent(kKeypadEvent, &data);
    engine->sendEvent(&scriptEvent);
}

} // namespace kite
