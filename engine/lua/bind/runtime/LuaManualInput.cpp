/*
 * Brings touch, key, mouse, accelerometer and custom events to Lua along two paths. A layer keeps
 * its input settings and current listeners in a dictionary held as its user object; listeners
 * built from those settings send events that name the layer through the script engine. For
 * listener objects made by scripts, the Lua function is recorded in ScriptHandlerMgr under a
 * handler type, and the C++ callback passes the event to LuaEngine with that listener and type.
 * Registering a layer handler does not switch its input on, so a script also needs the matching
 * enable call.
 */
#include "lua/bind/runtime/LuaManualRuntime.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/bind/runtime/LuaScriptListeners.h"

#include <typeinfo>
#include <new>
#include <string>
#include <vector>

#include "2d/Layer.h"
#include "base/Acceleration.h"
#include "base/EventCustom.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/KtBool.h"
#include "base/KtDictionary.h"
#include "base/KtInteger.h"
#include "base/ScriptEngineManager.h"
#include "base/ScriptEngineProtocol.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "platform/Device.h"
#include "platform/EventListenerMouse.h"
#include "runtime/EventDispatcher.h"

using namespace kite;
using namespace kite::lua_manual;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace kite {

// Allocates without throwing, so a failed allocation reaches ktCreate as null, and then runs init
// with the callback. The callback captures a raw pointer, which adds no reference, so the listener
// does not keep itself alive through its own callback.
LuaEventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName)
{
    return ktCreate(new (std::nothrow) LuaEventListenerCustom(), [&](LuaEventListenerCustom* listener) {
        // The callback names the listener it belongs to, so that a copy of it never calls here.
        return listener->init(eventName, [listener](EventCustom* event) {
            // The event data lives on the stack and only points at the listener and event, so it
            // is valid just until handleEvent returns.
            BasicScriptEventData data(listener, event);
            LuaEngine::getInstance()->handleEvent(HandlerType::CustomListener, &data);
        });
    });
}

// Passes the listener id back in as the event name of the copy. create gives the copy a fresh
// callback, but the Lua handler is kept outside the listener and has to be carried over by
// copyObjectHandler.
LuaEventListenerCustom* LuaEventListenerCustom::clone()
{
    LuaEventListenerCustom* copy = create(_listenerID);
    if (copy)
        copyObjectHandler(this, copy, HandlerType::CustomListener);
    return copy;
}

// Wraps the data twice: the sample and its event go into the payload, and the payload goes with
// the listener into the script data. The custom listener needs one level less, as its event is the
// whole payload.
LuaEventListenerAcceleration* LuaEventListenerAcceleration::create()
{
    return ktCreate(new (std::nothrow) LuaEventListenerAcceleration(), [](LuaEventListenerAcceleration* listener) {
        return listener->init([listener](Acceleration* sample, Event* event) {
            LuaAccelerationEventData payload(sample, event);
            BasicScriptEventData data(listener, &payload);
            LuaEngine::getInstance()->handleEvent(HandlerType::AccelerationListener, &data);
        });
    });
}

// There is no name or setting to pass on, so the Lua handler is the one thing copied here.
LuaEventListenerAcceleration* LuaEventListenerAcceleration::clone()
{
    LuaEventListenerAcceleration* copy = create();
    if (copy)
        copyObjectHandler(this, copy, HandlerType::AccelerationListener);
    return copy;
}

} // namespace kite

namespace {

// ---- layer input switches ----

// The layer's user object when it holds the switches. Its own class, so that a user object a
// script set is never mistaken for it. Fixed-priority touch listeners outlive the layer in the
// dispatcher, so the switches take theirs out when they go.
class LayerInputSwitches : public __Dictionary
{
public:
    static LayerInputSwitches* create() { return ktCreate(new (std::nothrow) LayerInputSwitches()); }

    // Called when a listener is added with a fixed priority. The retain keeps the dispatcher alive
    // until the destructor has used it; with scene graph listeners alone the pointer stays null
    // and the destructor has nothing to do.
    void watch(EventDispatcher* dispatcher) { ktRetainAssign(_dispatcher, dispatcher); }

    // This body runs before the dictionary base is destroyed, so the stored listeners can still be
    // looked up. The touch callbacks hold the layer as a raw pointer, and a fixed-priority
    // listener left in the dispatcher would go on calling with a layer that is gone. Either kind
    // may be the stored one, so both keys are tried; a missing entry casts to null and is passed
    // over.
    ~LayerInputSwitches() override
    {
        if (_dispatcher) {
            for (const char* key : {"touchListenerAllAtOnce", "touchListenerOneByOne"})
                if (auto* listener = dynamic_cast<EventListener*>(objectForKey(key)))
                    _dispatcher->removeEventListener(listener);
            _dispatcher->release();
        }
    }

private:
    LayerInputSwitches() = default;
    EventDispatcher* _dispatcher = nullptr;
};

// The placeholder takes the full Lua name of the binding, such as kt.Layer:setTouchMode.
const char kForeignUserObject[] = "%s: the layer's user object is not its input switches";

// The switches of a layer, null when it has none (or its user object is something else).
LayerInputSwitches* switchesOf(Layer* layer)
{
    return dynamic_cast<LayerInputSwitches*>(layer->getUserObject());
}

// The switches, made when absent; a Lua error when the user object is something else.
LayerInputSwitches* switchesFor(lua_State* L, Layer* layer, const char* name)
{
    Ref* userObject = layer->getUserObject();
    if (!userObject) {
        LayerInputSwitches* made = LayerInputSwitches::create();
        // From here on the layer's user object is where the switches live; switchesOf and later
        // calls find the same dictionary there.
        layer->setUserObject(made);
        return made;
    }
    auto* switches = dynamic_cast<LayerInputSwitches*>(userObject);
    // An object set by a script is left in place rather than overwritten. luaL_error does not
    // return, so callers never receive a null from this branch.
    if (!switches)
        luaL_error(L, kForeignUserObject, name);
    return switches;
}

// Accepts both forms in which flags are stored: the enable flags are written as __Bool,
// swallowTouches as __Integer 0 or 1. For a missing key both casts give null and the answer is
// false, so an unset flag reads as off.
bool flagOf(__Dictionary* switches, const char* key)
{
    Ref* value = switches->objectForKey(key);
    if (auto* b = dynamic_cast<__Bool*>(value))
        return b->getValue();
    if (auto* i = dynamic_cast<__Integer*>(value))
        return i->getValue() != 0;
    return false;
}

// A missing key reads as 0, which serves as the default: touchMode 0 selects the all-at-once
// listener and priority 0 the scene graph order. A first registration with priority 0 therefore
// finds no difference and stores nothing.
int integerOf(__Dictionary* switches, const char* key)
{
    if (auto* i = dynamic_cast<__Integer*>(switches->objectForKey(key)))
        return i->getValue();
    return 0;
}

// Returns the engine's answer, or 0 when no script engine is set. For a touch that begins, the
// one-by-one callback turns that 0 into false.
int sendScriptEvent(int kind, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    ScriptEvent event(kind, data);
    return engine->sendEvent(&event);
}

// Takes the listener out of the dispatcher but leaves its dictionary entry, which stays until
// something replaces or removes it. A missing entry or a layer without a dispatcher is passed
// over.
void removeStoredListener(Layer* layer, __Dictionary* switches, const char* key)
{
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    auto* listener = dynamic_cast<EventListener*>(switches->objectForKey(key));
    if (dispatcher && listener)
        dispatcher->removeEventListener(listener);
}

// Switches touch by replacing the listener, not by changing it in place. The old one is removed
// first, so a second call with true does not leave two listeners reporting the same touch. Mode,
// swallowing and priority are read from the switches at this moment, which is why a setter that
// changes one of them goes through reEnable.
void setTouchEnabledForLayer(LayerInputSwitches* switches, Layer* layer, bool enabled)
{
    // Stored ahead of the early returns, so isTouchEnabled reports what the script asked for even
    // when no listener could be added.
    switches->setObject(__Bool::create(enabled), "touchEnabled");
    auto* allAtOnce = dynamic_cast<EventListener*>(switches->objectForKey("touchListenerAllAtOnce"));
    auto* oneByOne = dynamic_cast<EventListener*>(switches->objectForKey("touchListenerOneByOne"));
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher && (allAtOnce || oneByOne)) {
        if (allAtOnce)
            dispatcher->removeEventListener(allAtOnce);
        if (oneByOne)
            dispatcher->removeEventListener(oneByOne);
        // The entries go together with the listeners, so later calls and the destructor do not
        // find one that is already out of the dispatcher.
        switches->removeObjectForKey("touchListenerAllAtOnce");
        switches->removeObjectForKey("touchListenerOneByOne");
    }
    if (!enabled || !dispatcher)
        return;
    EventListener* listener = nullptr;
    const char* key = nullptr;
    if (integerOf(switches, "touchMode") != 0) {
        auto* touch = EventListenerTouchOneByOne::create();
        if (!touch)
            return;
        touch->setSwallowTouches(flagOf(switches, "swallowTouches"));
        // The first value of the event data is the phase: 0 began, 1 moved, 2 ended, 3 cancelled,
        // the same codes as in the all-at-once branch. Of the four callbacks just this one returns
        // something: any script answer other than 0 becomes true.
        touch->onTouchBegan = [layer](Touch* t, Event* e) {
            TouchScriptEventData data(0, layer, t, e);
            return sendScriptEvent(kTouchEvent, &data) != 0;
        };
        touch->onTouchMoved = [layer](Touch* t, Event* e) {
            TouchScriptEventData data(1, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        touch->onTouchEnded = [layer](Touch* t, Event* e) {
            TouchScriptEventData data(2, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        touch->onTouchCancelled = [layer](Touch* t, Event* e) {
            TouchScriptEventData data(3, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        listener = touch;
        key = "touchListenerOneByOne";
    } else {
        auto* touches = EventListenerTouchAllAtOnce::create();
        if (!touches)
            return;
        // Makes one callback for each phase, with its code fixed in the closure. The inner lambda
        // copies the layer pointer and the code, so it does not depend on locals of this function
        // once it has returned.
        auto callback = [layer](int code) {
            return [layer, code](const std::vector<Touch*>& list, Event* e) {
                TouchesScriptEventData data(code, layer, list, e);
                sendScriptEvent(kTouchesEvent, &data);
            };
        };
        touches->onTouchesBegan = callback(0);
        touches->onTouchesMoved = callback(1);
        touches->onTouchesEnded = callback(2);
        touches->onTouchesCancelled = callback(3);
        listener = touches;
        key = "touchListenerAllAtOnce";
    }
    // Any value other than 0, negative ones included, asks for a fixed priority. Such a listener
    // is not tied to the layer, so the switches must watch the dispatcher to be able to take it
    // out later. With 0 the listener is added with the layer as its node, and no watch is needed.
    const int priority = integerOf(switches, "priority");
    if (priority != 0) {
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        switches->watch(dispatcher);
    } else {
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    }
    // Kept under the key of its kind, where the next switch, the unregister binding and the
    // destructor look for it.
    switches->setObject(listener, key);
}

// A changed touch setting takes effect at once while touch is on.
void reEnable(LayerInputSwitches* switches, Layer* layer)
{
    // While touch is off nothing is rebuilt; the new setting waits in the switches until touch is
    // next enabled. The two calls store false and then true, so the flag ends as it began.
    if (flagOf(switches, "touchEnabled")) {
        setTouchEnabledForLayer(switches, layer, false);
        setTouchEnabledForLayer(switches, layer, true);
    }
}

Layer* layerOrRaise(lua_State* L, const char* native)
{
    return selfOrRaise<Layer>(L, "kt.Layer", native);
}

// Declares argc in the binding that uses it and returns from that binding on a wrong count, so it
// belongs at the top of the body and the lines after it may use argc. The name must be a string
// literal, because it is joined to the prefix at compile time. The expected number serves the
// message alone.
#define CHECK_COUNT(name, accepted, expected)                                                                          \
    const int argc = argumentCount(L);                                                                                 \
    if (!(accepted))                                                                                                   \
        return luaL_error(L, kCountError, "kt.Layer:" name, argc, expected);

// Takes the function at stack index 2, then optionally multi-touch at 3, priority at 4 and
// swallowing at 5. With the function alone, the layer gets one-by-one touches, scene graph order
// and swallowing. On a fresh layer, (f, false, -128, true) stores touchMode 1, priority -128 and
// swallowTouches 1. If touch is already on, each change rebuilds the listener, three times in this
// example; if it is off, the values are just stored.
int layerRegisterScriptTouchHandler(lua_State* L)
{
    CHECK_COUNT("registerScriptTouchHandler", argc >= 1 && argc <= 4, 1)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_registerScriptTouchHandler");
    LayerInputSwitches* switches = switchesFor(L, layer, "kt.Layer:registerScriptTouchHandler");
    const bool multiTouches = argc >= 2 && lua_toboolean(L, 3);
    const int priority = argc >= 3 ? intArgument(L, 4, "priority") : 0;
    const bool swallow = argc == 4 ? boolArgument(L, 5, true) : true;
    // The other arguments are read before this, so an error raised while reading one leaves no
    // function reference behind.
    const int handler = toluafix_ref_function(L, 2, 0);
    // The script's flag and the stored mode run in opposite directions: multi-touch true gives
    // mode 0, false gives mode 1.
    const int mode = multiTouches ? 0 : 1;
    if (integerOf(switches, "touchMode") != mode) {
        switches->setObject(__Integer::create(mode), "touchMode");
        reEnable(switches, layer);
    }
    if (integerOf(switches, "priority") != priority) {
        switches->setObject(__Integer::create(priority), "priority");
        reEnable(switches, layer);
    }
    if (flagOf(switches, "swallowTouches") != swallow) {
        switches->setObject(__Integer::create(swallow ? 1 : 0), "swallowTouches");
        reEnable(switches, layer);
    }
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, handler, HandlerType::LayerTouch);
    return 0;
}

// Stops delivery and drops the Lua function but keeps the settings, touchEnabled among them, so
// isTouchEnabled answers as before. It uses switchesOf, so a layer without switches gets none
// made, and a foreign user object raises no error.
int layerUnregisterScriptTouchHandler(lua_State* L)
{
    CHECK_COUNT("unregisterScriptTouchHandler", argc == 0, 0)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_unregisterScriptTouchHandler");
    if (LayerInputSwitches* switches = switchesOf(layer)) {
        removeStoredListener(layer, switches, "touchListenerAllAtOnce");
        removeStoredListener(layer, switches, "touchListenerOneByOne");
    }
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::LayerTouch);
    return 0;
}

// Records the function and nothing else: no switches are made, and key events start to flow with
// setKeyboardEnabled.
int layerRegisterScriptKeypadHandler(lua_State* L)
{
    CHECK_COUNT("registerScriptKeypadHandler", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_registerScriptKeypadHandler");
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0), HandlerType::Keypad);
    return 0;
}

// Works like the touch version: the listener leaves the dispatcher, while the keyboardEnabled flag
// keeps its value.
int layerUnregisterScriptKeypadHandler(lua_State* L)
{
    CHECK_COUNT("unregisterScriptKeypadHandler", argc == 0, 0)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_unregisterScriptKeypadHandler");
    if (LayerInputSwitches* switches = switchesOf(layer))
        removeStoredListener(layer, switches, "keyboardListener");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::Keypad);
    return 0;
}

// Needs no switches either; the sensor and its listener are the business of
// setAccelerometerEnabled, which may be called before or after this.
int layerRegisterScriptAccelerateHandler(lua_State* L)
{
    CHECK_COUNT("registerScriptAccelerateHandler", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_registerScriptAccelerateHandler");
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0),
                                                      HandlerType::Accelerometer);
    return 0;
}

// Removes the layer's listener and function but does not touch the device, whose sensor stays in
// the state setAccelerometerEnabled gave it.
int layerUnregisterScriptAccelerateHandler(lua_State* L)
{
    CHECK_COUNT("unregisterScriptAccelerateHandler", argc == 0, 0)
    Layer* layer = layerOrRaise(L, "tolua_kite_Layer_unregisterScriptAccelerateHandler");
    if (LayerInputSwitches* switches = switchesOf(layer))
        removeStoredListener(layer, switches, "accListener");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::Accelerometer);
    return 0;
}

// The argument follows Lua truth: nil and false mean off, and any other value, the number 0
// included, means on.
int layerSetTouchEnabled(lua_State* L)
{
    CHECK_COUNT("setTouchEnabled", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_setTouchEnabled");
    setTouchEnabledForLayer(switchesFor(L, layer, "kt.Layer:setTouchEnabled"), layer, lua_toboolean(L, 2) != 0);
    return 0;
}

// Stores the number as the script gave it, and getTouchMode returns the same one. The listener
// depends just on zero or non-zero: 0 takes touches all at once, 1 and 2 alike take them one by
// one. An unchanged mode causes no rebuild.
int layerSetTouchMode(lua_State* L)
{
    CHECK_COUNT("setTouchMode", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_setTouchMode");
    LayerInputSwitches* switches = switchesFor(L, layer, "kt.Layer:setTouchMode");
    const int mode = intArgument(L, 2, "mode");
    if (integerOf(switches, "touchMode") != mode) {
        switches->setObject(__Integer::create(mode), "touchMode");
        reEnable(switches, layer);
    }
    return 0;
}

// Matters to the one-by-one listener alone, since the all-at-once branch does not read the flag.
// An unset flag already reads as false, so a first call with false stores nothing and rebuilds
// nothing.
int layerSetSwallowsTouches(lua_State* L)
{
    CHECK_COUNT("setSwallowsTouches", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_setSwallowsTouches");
    LayerInputSwitches* switches = switchesFor(L, layer, "kt.Layer:setSwallowsTouches");
    const bool swallow = lua_toboolean(L, 2) != 0;
    if (flagOf(switches, "swallowTouches") != swallow) {
        switches->setObject(__Integer::create(swallow ? 1 : 0), "swallowTouches");
        reEnable(switches, layer);
    }
    return 0;
}

// A script can see three outcomes: no value while the layer has no switches, false when they exist
// but the key was never set, and otherwise the stored flag. On a fresh layer isTouchEnabled
// returns nothing, which an assignment turns into nil; after setTouchMode(1) it returns false.
int readFlag(lua_State* L, const char* native, const char* key)
{
    Layer* layer = layerOrRaise(L, native);
    LayerInputSwitches* switches = switchesOf(layer);
    if (!switches)
        return 0;
    lua_pushboolean(L, flagOf(switches, key));
    return 1;
}

int layerIsTouchEnabled(lua_State* L)
{
    CHECK_COUNT("isTouchEnabled", argc == 0, 0)
    return readFlag(L, "lua_kite_Layer_isTouchEnabled", "touchEnabled");
}

int layerIsSwallowsTouches(lua_State* L)
{
    CHECK_COUNT("isSwallowsTouches", argc == 0, 0)
    return readFlag(L, "lua_kite_Layer_isSwallowsTouches", "swallowTouches");
}

int layerIsKeyboardEnabled(lua_State* L)
{
    CHECK_COUNT("isKeyboardEnabled", argc == 0, 0)
    return readFlag(L, "lua_kite_Layer_isKeyboardEnabled", "keyboardEnabled");
}

int layerIsAccelerometerEnabled(lua_State* L)
{
    CHECK_COUNT("isAccelerometerEnabled", argc == 0, 0)
    return readFlag(L, "lua_kite_Layer_isAccelerometerEnabled", "accelerometerEnabled");
}

// Follows readFlag: no value without switches, and 0 when they exist but no mode was stored.
int layerGetTouchMode(lua_State* L)
{
    CHECK_COUNT("getTouchMode", argc == 0, 0)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_getTouchMode");
    LayerInputSwitches* switches = switchesOf(layer);
    if (!switches)
        return 0;
    lua_pushinteger(L, integerOf(switches, "touchMode"));
    return 1;
}

// The current listener is removed on every valid call, also when enabling again, so repeated calls
// with true leave a single listener. The flag is stored first and holds even if no new listener
// can be made.
int layerSetKeyboardEnabled(lua_State* L)
{
    CHECK_COUNT("setKeyboardEnabled", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_setKeyboardEnabled");
    LayerInputSwitches* switches = switchesFor(L, layer, "kt.Layer:setKeyboardEnabled");
    const bool enabled = lua_toboolean(L, 2) != 0;
    switches->setObject(__Bool::create(enabled), "keyboardEnabled");
    removeStoredListener(layer, switches, "keyboardListener");
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!enabled || !dispatcher)
        return 0;
    auto* keyboard = EventListenerKeyboard::create();
    if (!keyboard)
        return 0;
    // A press has an empty callback, so the layer's script hears of a key when it is released.
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    keyboard->onKeyReleased = [layer](EventKeyboard::KeyCode code, Event*) {
        KeypadScriptEventData data(static_cast<int>(code), layer);
        sendScriptEvent(kKeypadEvent, &data);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, layer);
    switches->setObject(keyboard, "keyboardListener");
    return 0;
}

// Does two jobs: it switches the device's sensor and replaces the layer's own listener, in the
// same remove-then-add order as the keyboard switch.
int layerSetAccelerometerEnabled(lua_State* L)
{
    CHECK_COUNT("setAccelerometerEnabled", argc == 1, 1)
    Layer* layer = layerOrRaise(L, "lua_kite_Layer_setAccelerometerEnabled");
    LayerInputSwitches* switches = switchesFor(L, layer, "kt.Layer:setAccelerometerEnabled");
    const bool enabled = lua_toboolean(L, 2) != 0;
    switches->setObject(__Bool::create(enabled), "accelerometerEnabled");
    removeStoredListener(layer, switches, "accListener");
    // A static call: the switch belongs to the device and not to this layer, and it is set even
    // when the layer has no dispatcher.
    Device::setAccelerometerEnabled(enabled);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!enabled || !dispatcher)
        return 0;
    // Hands over the bare sample with the layer, whereas LuaEventListenerAcceleration wraps the
    // sample and its event in a payload first.
    auto* acceleration = EventListenerAcceleration::create([layer](Acceleration* sample, Event*) {
        BasicScriptEventData data(layer, sample);
        sendScriptEvent(kAccelerometerEvent, &data);
    });
    if (!acceleration)
        return 0;
    dispatcher->addEventListenerWithSceneGraphPriority(acceleration, layer);
    switches->setObject(acceleration, "accListener");
    return 0;
}

// The layer is looked up just to check self, as the interval belongs to the device. lua_tonumber
// gives 0 for a value that cannot be converted to a number.
int layerSetAccelerometerInterval(lua_State* L)
{
    CHECK_COUNT("setAccelerometerInterval", argc == 1, 1)
    layerOrRaise(L, "lua_kite_Layer_setAccelerometerInterval");
    Device::setAccelerometerInterval(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

#undef CHECK_COUNT

// ---- listeners for scripts ----

template <class Listener> void setScriptCallback(Listener* listener, HandlerType type);

// Shared last step of the script callbacks that return nothing. Callers pass the address of a
// local payload, so it may be used only until handleEvent returns.
void handOver(EventListener* listener, HandlerType type, void* payload)
{
    BasicScriptEventData data(listener, payload);
    LuaEngine::getInstance()->handleEvent(type, &data);
}

// Both key callbacks share one body, and the captured type tells them apart when the event is
// handed over. The primary template has no body, so a further listener class needs a
// specialisation of its own.
template <> void setScriptCallback(EventListenerKeyboard* listener, HandlerType type)
{
    auto callback = [listener, type](EventKeyboard::KeyCode code, Event* event) {
        LuaKeyboardEventData payload(static_cast<int>(code), event);
        handOver(listener, type, &payload);
    };
    if (type == HandlerType::KeyboardPressed)
        listener->onKeyPressed = callback;
    else
        listener->onKeyReleased = callback;
}

template <> void setScriptCallback(EventListenerTouchOneByOne* listener, HandlerType type)
{
    // A beginning touch is handled apart because its callback must return the script's answer,
    // with non-zero as true. handOver discards that answer, so it cannot serve here.
    if (type == HandlerType::TouchBegan) {
        listener->onTouchBegan = [listener](Touch* touch, Event* event) {
            LuaTouchEventData payload(touch, event);
            BasicScriptEventData data(listener, &payload);
            return LuaEngine::getInstance()->handleEvent(HandlerType::TouchBegan, &data) != 0;
        };
        return;
    }
    auto callback = [listener, type](Touch* touch, Event* event) {
        LuaTouchEventData payload(touch, event);
        handOver(listener, type, &payload);
    };
    // The last branch takes whatever type is left. Callers pass types listed in ListenerTraits, so
    // here that is TouchCancelled; the other specialisations end the same way.
    if (type == HandlerType::TouchMoved)
        listener->onTouchMoved = callback;
    else if (type == HandlerType::TouchEnded)
        listener->onTouchEnded = callback;
    else
        listener->onTouchCancelled = callback;
}

// The payload carries the whole touch list, so the handler is called once for the list and not
// once for each touch.
template <> void setScriptCallback(EventListenerTouchAllAtOnce* listener, HandlerType type)
{
    auto callback = [listener, type](const std::vector<Touch*>& touches, Event* event) {
        LuaTouchesEventData payload(touches, event);
        handOver(listener, type, &payload);
    };
    if (type == HandlerType::TouchesBegan)
        listener->onTouchesBegan = callback;
    else if (type == HandlerType::TouchesMoved)
        listener->onTouchesMoved = callback;
    else if (type == HandlerType::TouchesEnded)
        listener->onTouchesEnded = callback;
    else
        listener->onTouchesCancelled = callback;
}

// Mouse0 is down, Mouse1 up, Mouse2 move, and the remaining Mouse3 is scroll.
template <> void setScriptCallback(EventListenerMouse* listener, HandlerType type)
{
    auto callback = [listener, type](Event* event) {
        LuaMouseEventData payload(event);
        handOver(listener, type, &payload);
    };
    if (type == HandlerType::Mouse0)
        listener->onMouseDown = callback;
    else if (type == HandlerType::Mouse1)
        listener->onMouseUp = callback;
    else if (type == HandlerType::Mouse2)
        listener->onMouseMove = callback;
    else
        listener->onMouseScroll = callback;
}

// The Lua class name, the handler types a class takes and the names of its bindings.
template <class Listener> struct ListenerTraits;

// The types list has two uses: registerScriptHandler ignores a type that is not in it, and clone
// walks it to find the handlers to copy. A type handled in setScriptCallback but absent here would
// be out of reach for scripts.
template <> struct ListenerTraits<EventListenerKeyboard>
{
    static constexpr const char* luaType = "kt.EventListenerKeyboard";
    static constexpr const char* native = "tolua_kite_EventListenerKeyboard";
    static constexpr HandlerType types[] = {HandlerType::KeyboardPressed, HandlerType::KeyboardReleased};
};
template <> struct ListenerTraits<EventListenerTouchOneByOne>
{
    static constexpr const char* luaType = "kt.EventListenerTouchOneByOne";
    static constexpr const char* native = "tolua_kite_EventListenerTouchOneByOne";
    static constexpr HandlerType types[] = {HandlerType::TouchBegan, HandlerType::TouchMoved, HandlerType::TouchEnded,
                                            HandlerType::TouchCancelled};
};
template <> struct ListenerTraits<EventListenerTouchAllAtOnce>
{
    static constexpr const char* luaType = "kt.EventListenerTouchAllAtOnce";
    static constexpr const char* native = "tolua_kite_EventListenerTouchAllAtOnce";
    static constexpr HandlerType types[] = {HandlerType::TouchesBegan, HandlerType::TouchesMoved,
                                            HandlerType::TouchesEnded, HandlerType::TouchesCancelled};
};
template <> struct ListenerTraits<EventListenerMouse>
{
    static constexpr const char* luaType = "kt.EventListenerMouse";
    static constexpr const char* native = "tolua_kite_EventListenerMouse";
    // Down, up, move, scroll; clone copies them in the order move, scroll, up.
    static constexpr HandlerType types[] = {HandlerType::Mouse0, HandlerType::Mouse2, HandlerType::Mouse3,
                                            HandlerType::Mouse1};
};

// Joins class and function for error messages, for example kt.EventListenerMouse:clone.
std::string bindingName(const char* luaType, const char* name)
{
    return std::string(luaType) + ":" + name;
}

// A failed creation returns no value at all, while the custom and acceleration versions push an
// explicit nil.
template <class Listener> int listenerCreate(lua_State* L)
{
    using Traits = ListenerTraits<Listener>;
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, bindingName(Traits::luaType, "create").c_str(), argc, 0);
    Listener* listener = Listener::create();
    if (!listener)
        return 0;
    object_to_luaval<Listener>(L, Traits::luaType, listener);
    return 1;
}

// Takes the function at stack index 2 and the handler type as a plain number at 3. An unlisted
// number ends the call without an error. The check also protects setScriptCallback, whose final
// else would treat any unknown number as the last type of the class.
template <class Listener> int listenerRegisterScriptHandler(lua_State* L)
{
    using Traits = ListenerTraits<Listener>;
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountError, bindingName(Traits::luaType, "registerScriptHandler").c_str(), argc, 2);
    const std::string native = std::string(Traits::native) + "_registerScriptHandler";
    Listener* listener = selfOrRaise<Listener>(L, Traits::luaType, native.c_str());
    const int type = intArgument(L, 3, "type");
    bool known = false;
    for (HandlerType t : Traits::types)
        known = known || static_cast<int>(t) == type;
    // A refused type takes no id, so nothing is left behind in the registry.
    if (!known)
        return 0;
    const int handler = toluafix_ref_function(L, 2, 0);
    // Two halves of one registration: the manager records which Lua function belongs to the
    // listener and type, and the callback makes the listener report that event.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<HandlerType>(type));
    setScriptCallback(listener, static_cast<HandlerType>(type));
    return 0;
}

// An id of 0 means the source has no handler of this type; the callback then stays unset too.
// Otherwise the copy is registered under the id that reallocateScriptHandler returns, not under
// the source's. The callback is built anew for the target, since the source's one captured the
// source.
template <class Listener> void cloneHandler(const Listener* source, Listener* target, HandlerType type)
{
    if (!source || !target)
        return;
    auto* manager = ScriptHandlerMgr::getInstance();
    const int handler = manager->getObjectHandler(const_cast<Listener*>(source), type);
    if (!handler)
        return;
    const int copy = LuaEngine::getInstance()->reallocateScriptHandler(handler);
    manager->addObjectHandler(target, copy, type);
    setScriptCallback(target, type);
}

template <class Listener> int listenerClone(lua_State* L)
{
    using Traits = ListenerTraits<Listener>;
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, bindingName(Traits::luaType, "clone").c_str(), argc, 0);
    const std::string native = std::string(Traits::native) + "_clone";
    Listener* source = selfOrRaise<Listener>(L, Traits::luaType, native.c_str());
    Listener* copy = Listener::create();
    if (!copy)
        return 0;
    for (HandlerType type : Traits::types)
        cloneHandler(source, copy, type);
    // Swallowing is a setting of the listener and not a handler, so the loop above does not carry
    // it over. For the other classes this branch is discarded at compile time, so they need no
    // such methods.
    if constexpr (std::is_same<Listener, EventListenerTouchOneByOne>::value)
        copy->setSwallowTouches(source->isSwallowTouches());
    object_to_luaval<Listener>(L, Traits::luaType, copy);
    return 1;
}

// A static inside a template exists once for each Listener, so every class gets a table with its
// own instantiations.
template <class Listener> void addListenerClass(lua_State* L)
{
    static const luaL_Reg functions[] = {{"create", listenerCreate<Listener>},
                                         {"registerScriptHandler", listenerRegisterScriptHandler<Listener>},
                                         {"clone", listenerClone<Listener>},
                                         {nullptr, nullptr}};
    addFunctions(L, ListenerTraits<Listener>::luaType, functions);
}

// Takes the event name at stack index 2 and the function at 3.
int customListenerCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountError, "kt.EventListenerCustom:create", argc, 2);
    const std::string name = stringArgument(L, 2);
    LuaEventListenerCustom* listener = LuaEventListenerCustom::create(name);
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    // The function is referenced once the listener exists, so a failed creation leaves no
    // reference behind.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 3, 0),
                                                      HandlerType::CustomListener);
    object_to_luaval<EventListenerCustom>(L, "kt.EventListenerCustom", listener);
    return 1;
}

// Works like customListenerCreate without the name, so the function is at stack index 2.
int accelerationListenerCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.EventListenerAcceleration:create", argc, 1);
    LuaEventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 2, 0),
                                                      HandlerType::AccelerationListener);
    object_to_luaval<EventListenerAcceleration>(L, "kt.EventListenerAcceleration", listener);
    return 1;
}

} // namespace

namespace kite::lua_manual {

void registerLayerBindings(lua_State* L)
{
    // The null pair marks the end of the list by the convention of luaL_Reg, so new entries go
    // before it.
    static const luaL_Reg layer[] = {{"registerScriptTouchHandler", layerRegisterScriptTouchHandler},
                                     {"unregisterScriptTouchHandler", layerUnregisterScriptTouchHandler},
                                     {"registerScriptKeypadHandler", layerRegisterScriptKeypadHandler},
                                     {"unregisterScriptKeypadHandler", layerUnregisterScriptKeypadHandler},
                                     {"registerScriptAccelerateHandler", layerRegisterScriptAccelerateHandler},
                                     {"unregisterScriptAccelerateHandler", layerUnregisterScriptAccelerateHandler},
                                     {"setTouchEnabled", layerSetTouchEnabled},
                                     {"isTouchEnabled", layerIsTouchEnabled},
                                     {"setTouchMode", layerSetTouchMode},
                                     {"getTouchMode", layerGetTouchMode},
                                     {"setSwallowsTouches", layerSetSwallowsTouches},
                                     {"isSwallowsTouches", layerIsSwallowsTouches},
                                     {"setKeyboardEnabled", layerSetKeyboardEnabled},
                                     {"isKeyboardEnabled", layerIsKeyboardEnabled},
                                     {"setAccelerometerEnabled", layerSetAccelerometerEnabled},
                                     {"isAccelerometerEnabled", layerIsAccelerometerEnabled},
                                     {"setAccelerometerInterval", layerSetAccelerometerInterval},
                                     {nullptr, nullptr}};
    addFunctions(L, "kt.Layer", layer);
}

// The four classes with several handler types share one template. Custom and acceleration
// listeners have a single handler, given at creation, so just create is added for them here.
void registerListenerBindings(lua_State* L)
{
    addListenerClass<EventListenerKeyboard>(L);
    addListenerClass<EventListenerTouchOneByOne>(L);
    addListenerClass<EventListenerTouchAllAtOnce>(L);
    addListenerClass<EventListenerMouse>(L);
    static const luaL_Reg custom[] = {{"create", customListenerCreate}, {nullptr, nullptr}};
    addFunctions(L, "kt.EventListenerCustom", custom);
    static const luaL_Reg acceleration[] = {{"create", accelerationListenerCreate}, {nullptr, nullptr}};
    addFunctions(L, "kt.EventListenerAcceleration", acceleration);
    // Pushed as the engine classes they extend.
    g_luaType[typeid(LuaEventListenerCustom).name()] = "kt.EventListenerCustom";
    // The key is the C++ type name of the script subclass, because that is the run-time type of
    // these objects.
    g_luaType[typeid(LuaEventListenerAcceleration).name()] = "kt.EventListenerAcceleration";
}

} // namespace kite::lua_manual
