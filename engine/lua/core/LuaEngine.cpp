/*
 * Turns engine events into calls of Lua functions. sendEvent and handleEvent choose a method by
 * the kind of event; that method checks its record, gets the handler id from the handler table or
 * from the record, pushes the arguments and ends in callHandler, which runs the function and
 * empties the stack. One engine exists at a time and holds one LuaStack, which all these calls
 * share. Each event method therefore makes its checks before its first push, so that an early
 * return leaves nothing behind for the next call.
 */
#include "lua/core/LuaEngine.h"

#include <new>

#include "lua.hpp"

#include "2d/Node.h"
#include "base/Acceleration.h"
#include "base/EventCustom.h"
#include "base/KtNotificationCenter.h"
#include "platform/Touch.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptReferences.h"

namespace kite {

namespace {

// Set by getInstance before init runs and cleared by the destructor, which is also how a failed
// init takes it back.
LuaEngine* s_engine = nullptr;

using HandlerType = ScriptHandlerMgr::HandlerType;

// Gives the text a node handler receives as its argument. Null for an action not listed makes
// handleNodeEvent return without calling Lua.
const char* nodeEventName(int action)
{
    switch (action) {
    case kNodeOnEnter:
        return "enter";
    case kNodeOnExit:
        return "exit";
    case kNodeOnEnterTransitionDidFinish:
        return "enterTransitionFinish";
    case kNodeOnExitTransitionDidStart:
        return "exitTransitionStart";
    case kNodeOnCleanup:
        return "cleanup";
    default:
        return nullptr;
    }
}

// The code is the index into the names: 0 gives "began" and 3 "cancelled", while -1 or 4 gives
// null and the touch is dropped. The range test comes first, so the array is not read outside its
// bounds.
const char* touchEventName(int code)
{
    static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
    return code >= 0 && code < 4 ? kNames[code] : nullptr;
}

// handleKeypadEvent compares these with the code in the record, so they must match what the sender
// of the keypad event writes there.
constexpr int kKeyBack = 7;
constexpr int kKeyMenu = 18;
// Bits 0 to 8 of a control event's mask are looked at. Bit i belongs to the handler type Control0
// + i, so that enum needs nine consecutive values starting at Control0.
constexpr int kControlEventBits = 9;

// The callers take 0 to mean that no handler is registered and return before pushing anything.
int handlerOf(void* object, HandlerType type)
{
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

} // namespace

// Null means that the allocation or init failed; s_engine is null again then, so the next call
// makes a new attempt. A nested call made while init is running gets the engine before its _stack
// is set.
LuaEngine* LuaEngine::getInstance()
{
    if (!s_engine) {
        LuaEngine* engine = new (std::nothrow) LuaEngine();
        if (!engine)
            return nullptr;
        // Known before the stack exists, so registrations that ask for the engine find it.
        s_engine = engine;
        // The destructor resets s_engine, so nobody can fetch the deleted engine afterwards.
        if (!engine->init()) {
            delete engine;
            return nullptr;
        }
    }
    return s_engine;
}

LuaEngine* LuaEngine::peekInstance()
{
    return s_engine;
}

// On failure _stack stays null, which the destructor allows for; the other methods use it
// unchecked and rely on getInstance handing out only an engine whose init succeeded.
bool LuaEngine::init()
{
    _stack = LuaStack::create();
    if (!_stack)
        return false;
    // This is the engine's own reference to the stack, paired with the release in the destructor.
    _stack->retain();
    return true;
}

// s_engine is cleared last, so peekInstance still returns this engine while the stack is being
// released.
LuaEngine::~LuaEngine()
{
    if (_stack)
        _stack->release();
    // No script is left to give those references back, and dying objects no longer report here.
    ScriptReferences::forgetAll();
    if (s_engine == this)
        s_engine = nullptr;
}

// Three places can hold something for a dying object, and each has to drop it. A handler left
// behind could be found by handlerOf for a new object created at the same address.
void LuaEngine::removeScriptObjectByObject(Ref* object)
{
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
    ScriptReferences::forget(object);
}

void LuaEngine::removeScriptHandler(int handler)
{
    _stack->removeScriptHandler(handler);
}

int LuaEngine::reallocateScriptHandler(int handler)
{
    const int result = _stack->reallocateScriptHandler(handler);
    _stack->clean();
    return result;
}

// The result is copied out as a plain int before clean empties the Lua stack. The other execute
// methods that clean keep the same order.
int LuaEngine::executeString(const char* code)
{
    const int result = _stack->executeString(code);
    _stack->clean();
    return result;
}

int LuaEngine::executeScriptFile(const char* filename)
{
    const int result = _stack->executeScriptFile(filename);
    _stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name)
{
    const int result = _stack->executeGlobalFunction(name);
    _stack->clean();
    return result;
}

// The clean afterwards empties the whole stack, so a caller cannot keep values of its own below
// the arguments.
int LuaEngine::executeGlobalFunction(const char* name, int numArgs)
{
    const int result = _stack->executeGlobalFunction(name, numArgs);
    _stack->clean();
    return result;
}

bool LuaEngine::handleAssert(const char* message)
{
    const bool result = _stack->handleAssert(message);
    _stack->clean();
    return result;
}

// Hands the text to the global Lua function __onParseConfig and reports whether that returned
// something other than zero. Without such a function the answer is false, and the value fetched in
// its place is popped to leave the stack as it was.
bool LuaEngine::parseConfig(ConfigType type, const std::string& text)
{
    lua_State* L = _stack->luaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The function already lies on the stack and the arguments go above it in call order, type
    // first and then text, as a call with two arguments expects.
    _stack->pushInt(static_cast<int>(type));
    _stack->pushString(text.data(), static_cast<int>(text.size()));
    return _stack->executeFunction(2) != 0;
}

void LuaEngine::addSearchPath(const char* path)
{
    _stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(int (*loader)(lua_State*))
{
    _stack->addLuaLoader(loader);
}

int LuaEngine::reload(const char* moduleName)
{
    return _stack->reload(moduleName);
}

int LuaEngine::executeNodeEvent(Node*, int)
{
    return 0;
}

int LuaEngine::executeMenuItemEvent(MenuItem*)
{
    return 0;
}

// Unlike the methods around it that just return 0, this one does reach Lua. The handler id comes
// from the notification center, looked up by name, and not from the handler table.
int LuaEngine::executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name)
{
    if (!notificationCenter)
        return 0;
    const int handler = notificationCenter->getObserverHandlerByName(name ? name : "");
    if (!handler)
        return 0;
    _stack->pushString(name);
    return callHandler(handler, 1);
}

int LuaEngine::executeCallFuncActionEvent(CallFunc*, Ref*)
{
    return 0;
}

// The caller supplies the handler id, so no lookup takes place and the node is not used.
// handleScheduleEvent makes the same call from an event record.
int LuaEngine::executeSchedule(int handler, float dt, Node*)
{
    if (!handler)
        return 0;
    _stack->pushFloat(dt);
    return callHandler(handler, 1);
}

int LuaEngine::executeLayerTouchesEvent(Layer*, int, __Set*)
{
    return 0;
}

int LuaEngine::executeLayerTouchEvent(Layer*, int, Touch*)
{
    return 0;
}

int LuaEngine::executeLayerKeypadEvent(Layer*, int)
{
    return 0;
}

int LuaEngine::executeAccelerometerEvent(Layer*, Acceleration*)
{
    return 0;
}

// The argument count follows the pushes: name and source make 2, the name alone 1. If the source's
// class pushes nothing, callHandler lowers the 2 to 1 and the function still gets the name.
int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource, const char* eventSourceClassName)
{
    _stack->pushString(eventName);
    if (eventSource)
        _stack->pushObject(eventSource, eventSourceClassName ? eventSourceClassName : "kt.Ref");
    return callHandler(handler, eventSource ? 2 : 1);
}

// Ends every event call here. The limit compares numArgs with the height of the whole stack, so it
// works only if the stack was empty before the first argument went on. For a menu click numArgs is
// 2; if the item pushed nothing, the height is 1 and the function is called with the tag alone.
int LuaEngine::callHandler(int handler, int numArgs)
{
    // An object whose class has no Lua metatable pushes nothing; never call with more
    // arguments than are there.
    const int pushed = lua_gettop(_stack->luaState());
    if (numArgs > pushed)
        numArgs = pushed;
    const int result = _stack->executeFunctionByHandler(handler, numArgs);
    _stack->clean();
    return result;
}

// ---- script events ----

int LuaEngine::sendEvent(ScriptEvent* event)
{
    if (!event)
        return 0;
    // The type alone decides which record the untyped data pointer is cast to, so the sender must
    // pair the two correctly. An unlisted type returns 0, the same answer as for an object without
    // a handler.
    switch (event->type) {
    case kNodeEvent:
        return handleNodeEvent(event->data);
    case kMenuClickedEvent:
        return handleMenuClickedEvent(event->data);
    case kCallFuncEvent:
        return handleCallFuncEvent(event->data);
    case kScheduleEvent:
        return handleScheduleEvent(event->data);
    case kTouchEvent:
        return handleTouchEvent(event->data);
    case kTouchesEvent:
        return handleTouchesEvent(event->data);
    case kKeypadEvent:
        return handleKeypadEvent(event->data);
    case kAccelerometerEvent:
        return handleAccelerometerEvent(event->data);
    case kControlEvent:
        return handleControlEvent(event->data);
    case kCommonEvent:
        return handleCommonEvent(event->data);
    default:
        return 0;
    }
}

int LuaEngine::handleNodeEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object || !basic->value)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::Node);
    if (!handler)
        return 0;
    // The value is the address of an int holding the action, not the action itself.
    const char* name = nodeEventName(*static_cast<int*>(basic->value));
    if (!name)
        return 0;
    _stack->pushString(name);
    return callHandler(handler, 1);
}

int LuaEngine::handleMenuClickedEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::MenuClicked);
    if (!handler)
        return 0;
    // A cast from void* does not adjust the pointer, so the sender must have stored it as a Node*.
    // A pointer stored as another type could be off wherever the base classes lie at different
    // offsets.
    auto* item = static_cast<Node*>(basic->object);
    // The tag goes first, so it reaches the function even when the item cannot be pushed.
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "kt.MenuItem");
    return callHandler(handler, 2);
}

// A null value is valid here: the function is then called without arguments.
int LuaEngine::handleCallFuncEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::CallFunc);
    if (!handler)
        return 0;
    // Any engine object may be the target (an application event sends its data object): it is
    // read as the Ref it is and arrives as its most-derived bound class.
    Ref* target = static_cast<Ref*>(basic->value);
    if (target)
        _stack->pushObject(target, "kt.Node");
    return callHandler(handler, target ? 1 : 0);
}

// The record carries the handler id itself, so no object is needed to look it up.
int LuaEngine::handleScheduleEvent(void* data)
{
    auto* schedule = static_cast<ScheduleScriptEventData*>(data);
    if (!schedule || !schedule->handler)
        return 0;
    _stack->pushFloat(schedule->elapsed);
    return callHandler(schedule->handler, 1);
}

// The function gets the name, x and y, without a touch id. Its result goes back to whoever sent
// the event.
int LuaEngine::handleTouchEvent(void* data)
{
    auto* touchData = static_cast<TouchScriptEventData*>(data);
    if (!touchData || !touchData->object || !touchData->touch)
        return 0;
    const int handler = handlerOf(touchData->object, HandlerType::LayerTouch);
    if (!handler)
        return 0;
    const char* name = touchEventName(touchData->code);
    if (!name)
        return 0;
    const Vec2 point = touchData->touch->getLocation();
    _stack->pushString(name);
    _stack->pushFloat(point.x);
    _stack->pushFloat(point.y);
    return callHandler(handler, 3);
}

int LuaEngine::handleTouchesEvent(void* data)
{
    auto* touchesData = static_cast<TouchesScriptEventData*>(data);
    if (!touchesData || !touchesData->object || touchesData->touches.empty())
        return 0;
    // Single touches look up this same handler type. One registered function can therefore see two
    // forms: name, x, y from handleTouchEvent, or name and a table from here.
    const int handler = handlerOf(touchesData->object, HandlerType::LayerTouch);
    if (!handler)
        return 0;
    const char* name = touchEventName(touchesData->code);
    if (!name)
        return 0;
    _stack->pushString(name);
    // x1, y1, id1, x2, y2, id2 ... in the order of the list.
    lua_State* L = _stack->luaState();
    // The size is only a preallocation for three numbers per touch; skipped null touches leave
    // part of it unused.
    lua_createtable(L, static_cast<int>(touchesData->touches.size() * 3), 0);
    // Moves on only when a number is stored, so a null touch leaves no gap: for A, null, B the
    // touch A fills 1 to 3 and B fills 4 to 6.
    int index = 1;
    for (Touch* touch : touchesData->touches) {
        if (!touch)
            continue;
        const Vec2 point = touch->getLocation();
        lua_pushnumber(L, point.x);
        // lua_rawseti pops the number it stores, so the table is on top again and the next number
        // finds it at -2.
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, point.y);
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, touch->getID());
        lua_rawseti(L, -2, index++);
    }
    return callHandler(handler, 2);
}

int LuaEngine::handleAccelerometerEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object || !basic->value)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::Accelerometer);
    if (!handler)
        return 0;
    const auto* acceleration = static_cast<Acceleration*>(basic->value);
    // A float holds 24 significant bits, so large values are rounded: a timestamp of 16777217
    // arrives as 16777216.
    _stack->pushFloat(static_cast<float>(acceleration->x));
    _stack->pushFloat(static_cast<float>(acceleration->y));
    _stack->pushFloat(static_cast<float>(acceleration->z));
    _stack->pushFloat(static_cast<float>(acceleration->timestamp));
    return callHandler(handler, 4);
}

int LuaEngine::handleKeypadEvent(void* data)
{
    auto* keypad = static_cast<KeypadScriptEventData*>(data);
    if (!keypad || !keypad->object)
        return 0;
    const int handler = handlerOf(keypad->object, HandlerType::Keypad);
    if (!handler)
        return 0;
    // Only the two keys scripts know by name are passed on.
    if (keypad->code == kKeyBack)
        _stack->pushString("backClicked");
    else if (keypad->code == kKeyMenu)
        _stack->pushString("menuClicked");
    else
        return 0;
    // Exactly one text has been pushed by now, since any other key returned before a push.
    return callHandler(handler, 1);
}

// Calls one handler for each set bit that has one, from the lowest bit up, and returns the result
// of the last one called, or 0 if none was. With bits 5, which is binary 101, the handlers for
// Control0 and Control0 + 2 are tried, and both receive the whole mask 5.
int LuaEngine::handleControlEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object || !basic->value)
        return 0;
    // Read once before the loop, so every round tests and passes the same mask whatever the
    // handlers do.
    const int bits = *static_cast<int*>(basic->value);
    int result = 0;
    for (int i = 0; i < kControlEventBits; ++i) {
        if (!(bits & (1 << i)))
            continue;
        const int handler =
            handlerOf(basic->object, static_cast<HandlerType>(static_cast<int>(HandlerType::Control0) + i));
        if (!handler)
            continue;
        // The arguments are pushed anew in each round because callHandler empties the stack after
        // every call.
        _stack->pushObject(static_cast<Ref*>(basic->object), "kt.Ref");
        _stack->pushInt(bits);
        result = callHandler(handler, 2);
    }
    return result;
}

// Makes the same call as executeEvent, with handler, name and source taken from the record. Here
// an empty type name, recognized by its first character, selects "kt.Ref", where executeEvent
// tests for null.
int LuaEngine::handleCommonEvent(void* data)
{
    auto* common = static_cast<CommonScriptEventData*>(data);
    if (!common || !common->handler)
        return 0;
    _stack->pushString(common->name);
    if (common->source)
        _stack->pushObject(common->source, common->sourceTypeName[0] ? common->sourceTypeName : "kt.Ref");
    return callHandler(common->handler, common->source ? 2 : 1);
}

// ---- listener events ----

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    // Checked once for all listener methods below, which read basic->object without testing it
    // again. What they check themselves is the value.
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object)
        return 0;
    // Where several types share a method, the type is passed on because it is the key for the
    // handler lookup.
    switch (type) {
    case HandlerType::ArmatureEvent:
        return handleArmatureEvent(data);
    case HandlerType::AccelerationListener:
        return handleAccelerationListener(type, data);
    case HandlerType::CustomListener:
        return handleCustomListener(type, data);
    case HandlerType::KeyboardPressed:
    case HandlerType::KeyboardReleased:
        return handleKeyboardListener(type, data);
    case HandlerType::Mouse0:
    case HandlerType::Mouse1:
    case HandlerType::Mouse2:
    case HandlerType::Mouse3:
        return handleMouseListener(type, data);
    case HandlerType::TouchBegan:
    case HandlerType::TouchMoved:
    case HandlerType::TouchEnded:
    case HandlerType::TouchCancelled:
        return handleTouchListener(type, data);
    case HandlerType::TouchesBegan:
    case HandlerType::TouchesMoved:
    case HandlerType::TouchesEnded:
    case HandlerType::TouchesCancelled:
        return handleTouchesListener(type, data);
    default:
        return 0;
    }
}

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType, void*, int, const std::function<void(lua_State*, int)>&)
{
    return 0;
}

int LuaEngine::handleArmatureEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* wrapperData = static_cast<ArmatureWrapperEventData*>(basic->value);
    if (!wrapperData)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::ArmatureEvent);
    if (!handler)
        return 0;
    // The event type decides both the cast of eventData and the argument list: armature, movement
    // type and id; or bone, event name and two frame indexes; or a single progress number. The
    // type itself is not passed to the function.
    switch (wrapperData->eventType) {
    case ArmatureWrapperEventData::MovementEvent: {
        auto* movement = static_cast<ArmatureMovementEventData*>(wrapperData->eventData);
        if (!movement)
            return 0;
        _stack->pushObject(movement->objTarget, "kts.Armature");
        _stack->pushInt(movement->movementType);
        _stack->pushString(movement->movementID.c_str());
        callHandler(handler, 3);
        break;
    }
    case ArmatureWrapperEventData::FrameEvent: {
        auto* frame = static_cast<ArmatureFrameEventData*>(wrapperData->eventData);
        if (!frame)
            return 0;
        _stack->pushObject(frame->bone, "kts.Bone");
        _stack->pushString(frame->frameEventName.c_str());
        _stack->pushInt(frame->originFrameIndex);
        _stack->pushInt(frame->currentFrameIndex);
        callHandler(handler, 4);
        break;
    }
    case ArmatureWrapperEventData::LoadProgress: {
        auto* progress = static_cast<float*>(wrapperData->eventData);
        if (!progress)
            return 0;
        _stack->pushFloat(*progress);
        callHandler(handler, 1);
        break;
    }
    default:
        break;
    }
    // Armatures take nothing back from their handlers.
    return 0;
}

// The event comes first here, so x is the second argument, whereas the layer's accelerometer
// handler gets x first.
int LuaEngine::handleAccelerationListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* accelerationData = static_cast<LuaAccelerationEventData*>(basic->value);
    if (!accelerationData || !accelerationData->acc)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushObject(accelerationData->event, "kt.Event");
    // Full precision, unlike the layer's accelerometer event.
    lua_State* L = _stack->luaState();
    lua_pushnumber(L, accelerationData->acc->x);
    lua_pushnumber(L, accelerationData->acc->y);
    lua_pushnumber(L, accelerationData->acc->z);
    lua_pushnumber(L, accelerationData->acc->timestamp);
    return callHandler(handler, 5);
}

// The function receives the touch and event objects themselves, where a layer handler gets a name
// and coordinates. Its result is returned to the listener that reported the touch.
int LuaEngine::handleTouchListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* touchData = static_cast<LuaTouchEventData*>(basic->value);
    if (!touchData || !touchData->touch || !touchData->event)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushObject(touchData->touch, "kt.Touch");
    _stack->pushObject(touchData->event, "kt.Event");
    return callHandler(handler, 2);
}

int LuaEngine::handleTouchesListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* touchesData = static_cast<LuaTouchesEventData*>(basic->value);
    if (!touchesData || touchesData->touches.empty() || !touchesData->event)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    lua_State* L = _stack->luaState();
    lua_createtable(L, static_cast<int>(touchesData->touches.size()), 0);
    int index = 1;
    for (Touch* touch : touchesData->touches) {
        // The height before the push tells the outcomes apart: one more value that is not nil is
        // stored, and anything else is cut back so that the table is on top again. For A, null, B
        // the table ends up with A at 1 and B at 2.
        const int top = lua_gettop(L);
        _stack->pushObject(touch, "kt.Touch");
        // Null touches and a class without a metatable leave no hole.
        if (lua_gettop(L) == top + 1 && !lua_isnil(L, -1))
            lua_rawseti(L, -2, index++);
        else
            lua_settop(L, top);
    }
    _stack->pushObject(touchesData->event, "kt.Event");
    return callHandler(handler, 2);
}

int LuaEngine::handleCustomListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    // The value is the event itself with no record around it, so it must have been stored as an
    // EventCustom*.
    auto* event = static_cast<EventCustom*>(basic->value);
    if (!event)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushObject(event, "kt.EventCustom");
    return callHandler(handler, 1);
}

// Pressed and released keys arrive with the same arguments; only the type used for the lookup
// separates them, so a script tells them apart by which function it registered for which.
int LuaEngine::handleKeyboardListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* keyboard = static_cast<LuaKeyboardEventData*>(basic->value);
    if (!keyboard)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushInt(keyboard->keyCode);
    _stack->pushObject(keyboard->event, "kt.Event");
    return callHandler(handler, 2);
}

// The four mouse types share this method and pass the event alone. Which of them occurred shows in
// the choice of handler, not in an extra argument.
int LuaEngine::handleMouseListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* mouse = static_cast<LuaMouseEventData*>(basic->value);
    if (!mouse || !mouse->event)
        return 0;
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushObject(mouse->event, "kt.Event");
    return callHandler(handler, 1);
}

} // namespace kite
