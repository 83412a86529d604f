/*
 * Carries engine events into Lua and returns what the script answered. An event enters through
 * sendEvent or handleEvent, which pick a handler method by type; that method checks the data,
 * looks up the handler id, pushes the arguments and ends in callHandler. The lookup comes before
 * the push, so an early return leaves no stray arguments on the Lua stack. The LuaStack does the
 * actual Lua work, and the engine holds one reference to it for its whole life.
 */
#include "lua/LuaEngine.h"

#include <new>

#include "lua.hpp"

#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/KtNotificationCenter.h"
#include "lua/LuaEventData.h"
#include "lua/LuaStack.h"

namespace kite {

namespace {

// The single engine, set by getInstance and cleared by the destructor.
LuaEngine* s_engine = nullptr;

using HandlerType = ScriptHandlerMgr::HandlerType;

// Turns a node action into the string scripts compare against; null for an unknown action, which
// makes handleNodeEvent drop the event.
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

constexpr int kKeyBack = 7;
constexpr int kKeyMenu = 18;
// Bits 0 to 8 of a control event are looked at, each with a handler type of its own counted up
// from Control0.
constexpr int kControlEventBits = 9;

// Returns the handler id registered for the object and type; the callers take 0 as none.
int handlerOf(void* object, HandlerType type)
{
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

} // namespace

// Creates the engine on first use and returns null if allocation or init fails. The check and the
// assignment take no lock, so the first call must not race with another.
LuaEngine* LuaEngine::getInstance()
{
    if (!s_engine) {
        LuaEngine* engine = new (std::nothrow) LuaEngine();
        if (!engine)
            return nullptr;
        // Known before the stack exists, so registrations that ask for the engine find it.
        s_engine = engine;
        if (!engine->init()) {
            // The destructor also clears s_engine, so no dangling pointer remains and the next
            // call tries again.
            delete engine;
            return nullptr;
        }
    }
    return s_engine;
}

// Unlike getInstance, never creates the engine, so the result may be null.
LuaEngine* LuaEngine::peekInstance()
{
    return s_engine;
}

bool LuaEngine::init()
{
    _stack = LuaStack::create();
    if (!_stack)
        return false;
    // The destructor's release balances this retain; without it the stack would not outlast the
    // autorelease pool.
    _stack->retain();
    return true;
}

// The stack is released before s_engine is cleared, so code that runs while the stack goes away
// can still find the engine through peekInstance.
LuaEngine::~LuaEngine()
{
    if (_stack)
        _stack->release();
    if (s_engine == this)
        s_engine = nullptr;
}

// Both places that know the object must forget it: the Lua side held by the stack, and the handler
// ids, which would otherwise stay registered under the object's address.
void LuaEngine::removeScriptObjectByObject(Ref* object)
{
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler)
{
    _stack->removeScriptHandler(handler);
}

int LuaEngine::reallocateScriptHandler(int handler)
{
    // The result is saved before clean, so tidying the Lua stack cannot affect it. The execute
    // methods below follow the same order.
    const int result = _stack->reallocateScriptHandler(handler);
    _stack->clean();
    return result;
}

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

// Hands the text to the global Lua function __onParseConfig and reports whether it returned a
// non-zero result. A script that does not define the function gets false.
bool LuaEngine::parseConfig(ConfigType type, const std::string& text)
{
    lua_State* L = _stack->luaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        // Takes the non-function value off again, so that the Lua stack is as deep as before the
        // call.
        lua_pop(L, 1);
        return false;
    }
    _stack->pushInt(static_cast<int>(type));
    // The length is passed along, so text with embedded zero bytes is not cut short.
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

// Does nothing; node events reach scripts through sendEvent and handleNodeEvent instead.
int LuaEngine::executeNodeEvent(Node*, int)
{
    return 0;
}

int LuaEngine::executeMenuItemEvent(MenuItem*)
{
    return 0;
}

// Looks the handler up by notification name and passes that name as the only argument. Returns 0
// when no observer has a handler.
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

// Here the caller already has the handler id, so no object lookup is needed; the script receives
// the elapsed time.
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

// Calls the handler with the event name and, if there is a source, the source object as second
// argument.
int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource, const char* eventSourceClassName)
{
    _stack->pushString(eventName);
    if (eventSource)
        _stack->pushObject(eventSource, eventSourceClassName ? eventSourceClassName : "kt.Ref");
    // The count must match what was pushed above: 2 with a source, 1 without.
    return callHandler(handler, eventSource ? 2 : 1);
}

// Last step of every handler call here. The caller must have pushed exactly numArgs values, first
// argument first.
int LuaEngine::callHandler(int handler, int numArgs)
{
    const int result = _stack->executeFunctionByHandler(handler, numArgs);
    _stack->clean();
    return result;
}

// ---- script events ----

int LuaEngine::sendEvent(ScriptEvent* event)
{
    // A result of 0 may mean no event, no handler or a script that returned 0; callers cannot tell
    // these apart.
    if (!event)
        return 0;
    switch (event->type) {
    case kNodeEvent:
        return handleNodeEvent(event->data);
    case kCallFuncEvent:
        return handleCallFuncEvent(event->data);
    case kScheduleEvent:
        return handleScheduleEvent(event->data);
    case kKeypadEvent:
        return handleKeypadEvent(event->data);
    case kControlEvent:
        return handleControlEvent(event->data);
    case kCommonEvent:
        return handleCommonEvent(event->data);
    default:
        // Menu, touch and accelerometer events join with the classes that send them.
        return 0;
    }
}

// Expects value to point to an int holding the node action, and passes the script its name, such
// as "enter" or "cleanup".
int LuaEngine::handleNodeEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object || !basic->value)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::Node);
    if (!handler)
        return 0;
    const char* name = nodeEventName(*static_cast<int*>(basic->value));
    if (!name)
        return 0;
    _stack->pushString(name);
    return callHandler(handler, 1);
}

int LuaEngine::handleCallFuncEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object)
        return 0;
    const int handler = handlerOf(basic->object, HandlerType::CallFunc);
    if (!handler)
        return 0;
    // Here value is the target node itself, not a pointer to a number. It may be null, and then
    // the script is called without arguments.
    Node* target = static_cast<Node*>(basic->value);
    if (target)
        _stack->pushObject(target, "kt.Node");
    return callHandler(handler, target ? 1 : 0);
}

// The data carries the handler id itself, with the elapsed time as the only argument.
int LuaEngine::handleScheduleEvent(void* data)
{
    auto* schedule = static_cast<ScheduleScriptEventData*>(data);
    if (!schedule || !schedule->handler)
        return 0;
    _stack->pushFloat(schedule->elapsed);
    return callHandler(schedule->handler, 1);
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
    return callHandler(handler, 1);
}

int LuaEngine::handleControlEvent(void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object || !basic->value)
        return 0;
    // value points to an int used as a set of flags, so one call may report several control events
    // at once.
    const int bits = *static_cast<int*>(basic->value);
    int result = 0;
    // With bits 5, i = 0 and i = 2 match, so the handlers for Control0 and Control0 + 2 run in
    // that order. Each receives the full value 5, not just its own bit.
    for (int i = 0; i < kControlEventBits; ++i) {
        if (!(bits & (1 << i)))
            continue;
        const int handler =
            handlerOf(basic->object, static_cast<HandlerType>(static_cast<int>(HandlerType::Control0) + i));
        if (!handler)
            continue;
        _stack->pushObject(static_cast<Ref*>(basic->object), "kt.Ref");
        _stack->pushInt(bits);
        // Each call overwrites the result, so the last handler that ran decides what is returned.
        result = callHandler(handler, 2);
    }
    return result;
}

int LuaEngine::handleCommonEvent(void* data)
{
    auto* common = static_cast<CommonScriptEventData*>(data);
    if (!common || !common->handler)
        return 0;
    _stack->pushString(common->name);
    // An empty type name falls back to "kt.Ref", so the script still gets the object, only under
    // its general type.
    if (common->source)
        _stack->pushObject(common->source, common->sourceTypeName[0] ? common->sourceTypeName : "kt.Ref");
    return callHandler(common->handler, common->source ? 2 : 1);
}

// ---- listener events ----

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    // Only the object is checked here; what value points to depends on the type, so each listener
    // method checks it itself.
    auto* basic = static_cast<BasicScriptEventData*>(data);
    if (!basic || !basic->object)
        return 0;
    switch (type) {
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
    default:
        // Armature, acceleration and touch listeners join with the classes that send them.
        return 0;
    }
}

// This overload ignores its arguments, including the callback for reading results, and returns 0.
int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType, void*, int, const std::function<void(lua_State*, int)>&)
{
    return 0;
}

int LuaEngine::handleCustomListener(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basic = static_cast<BasicScriptEventData*>(data);
    auto* event = static_cast<EventCustom*>(basic->value);
    if (!event)
        return 0;
    // The object is the listener the handler was registered for, while the script receives the
    // event from value.
    const int handler = handlerOf(basic->object, type);
    if (!handler)
        return 0;
    _stack->pushObject(event, "kt.EventCustom");
    return callHandler(handler, 1);
}

// Serves both pressed and released keys; type alone decides which handler is looked up, and the
// script gets the key code followed by the event.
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

// All four mouse types pass the same single argument, so a script tells them apart by which
// handler was registered.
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
