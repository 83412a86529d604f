#pragma once

#include <functional>
#include <string>

#include "base/ScriptEngineProtocol.h"
#include "lua/core/ScriptHandlerMgr.h"

struct lua_State;

namespace kite {

class LuaStack;
class MenuItem;
class __NotificationCenter;
class CallFunc;
class Layer;
class __Set;
class Acceleration;

// The Lua script engine: carries engine events to the handlers scripts registered for them,
// forwards the execute operations to the stack, and forgets objects as they die. Every call
// into Lua leaves the Lua stack empty.
class LuaEngine : public ScriptEngineProtocol
{
public:
    // Creates the engine and its stack on first use.
    static LuaEngine* getInstance();
    // The engine when it exists, without creating it.
    static LuaEngine* peekInstance();

    ~LuaEngine() override;

    ScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* code) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* name) override;
    // A menu click's record holds the menu item as a Node.
    int sendEvent(ScriptEvent* event) override;
    bool handleAssert(const char* message) override;
    bool parseConfig(ConfigType type, const std::string& text) override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(int (*loader)(lua_State*));
    virtual int reload(const char* moduleName);
    // The caller has pushed numArgs arguments.
    virtual int executeGlobalFunction(const char* name, int numArgs);
    // These reach Lua through sendEvent; called directly they do nothing.
    virtual int executeNodeEvent(Node* node, int action);
    virtual int executeMenuItemEvent(MenuItem* menuItem);
    virtual int executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name);
    virtual int executeCallFuncActionEvent(CallFunc* function, Ref* target = nullptr);
    virtual int executeSchedule(int handler, float dt, Node* node = nullptr);
    virtual int executeLayerTouchesEvent(Layer* layer, int eventType, __Set* touches);
    virtual int executeLayerTouchEvent(Layer* layer, int eventType, Touch* touch);
    virtual int executeLayerKeypadEvent(Layer* layer, int eventType);
    virtual int executeAccelerometerEvent(Layer* layer, Acceleration* accelerationValue);
    // Calls handler with the event name and, when given, the source as className ("kt.Ref"
    // when null).
    virtual int executeEvent(int handler, const char* eventName, Ref* eventSource = nullptr,
                             const char* eventSourceClassName = nullptr);
    // data is a BasicScriptEventData {listener, record}.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                            const std::function<void(lua_State*, int)>& reader);

    LuaStack* getLuaStack() const { return _stack; }

private:
    LuaEngine() = default;
    bool init();

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncEvent(void* data);
    int handleScheduleEvent(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);

    int handleArmatureEvent(void* data);
    int handleAccelerationListener(ScriptHandlerMgr::HandlerType type, void* data);
    int handleTouchListener(ScriptHandlerMgr::HandlerType type, void* data);
    int handleTouchesListener(ScriptHandlerMgr::HandlerType type, void* data);
    int handleCustomListener(ScriptHandlerMgr::HandlerType type, void* data);
    int handleKeyboardListener(ScriptHandlerMgr::HandlerType type, void* data);
    int handleMouseListener(ScriptHandlerMgr::HandlerType type, void* data);

    // Calls the handler with the pushed arguments and empties the stack.
    int callHandler(int handler, int numArgs);

    LuaStack* _stack = nullptr;
};

} // namespace kite
