/*
 * Adds functions to the kt.Node and kt.Scheduler class tables so that scripts can hand Lua
 * functions to native code. Each binding checks the argument count, resolves self and then
 * converts what is left, turning a Lua function into the integer handler id that native code
 * receives. register_all_kite_manual installs them through addFunctions, so the class tables must
 * already be in the registry when it runs.
 */
#include "lua/LuaManualBindings.h"

#include "lua.hpp"
#include "tolua++.h"

#include "2d/Node.h"
#include "base/Scheduler.h"
#include "lua/LuaBasicConversions.h"
#include "lua/LuaBindingHelpers.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/ToluaFix.h"

using namespace kite;

namespace {

const char kCountError[] = "%s has wrong number of arguments: %d, was expecting %d\n";

// Self sits at index 1 and is not counted: node:registerScriptHandler(f) has a stack top of 2 and
// yields 1. Script arguments therefore start at index 2.
int argumentCount(lua_State* L)
{
    return lua_gettop(L) - 1;
}

// The object argument 1 must hold; a nil, foreign or destroyed object raises the usual error
// instead of reaching native code.
template <class T> T* selfOrRaise(lua_State* L, const char* luaType, const char* function)
{
    T* object = lua_binding::self<T>(L, luaType);
    if (!object)
        lua_binding::invalidSelf(L, function);
    return object;
}

int nodeRegisterScriptHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.Node:registerScriptHandler", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_registerScriptHandler");
    // The function is referenced only after the count and self checks, since an error raised later
    // would leave the reference with no owner. The manager files the id under the node and the
    // Node type, the same pair the unregister binding passes to remove it.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::Node);
    return 0;
}

int nodeUnregisterScriptHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.Node:unregisterScriptHandler", argc, 0);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_unregisterScriptHandler");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, ScriptHandlerMgr::HandlerType::Node);
    return 0;
}

int nodeScheduleUpdateWithPriorityLua(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountError, "kt.Node:scheduleUpdateWithPriorityLua", argc, 2);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_Kite_Node_scheduleUpdateWithPriorityLua");
    int priority = 0;
    // The priority is read before the function is kept, so a bad priority keeps nothing.
    if (!luaval_to_int32(L, 3, &priority, "tolua_Kite_Node_scheduleUpdateWithPriorityLua"))
        return 0;
    node->scheduleUpdateWithPriorityLua(toluafix_ref_function(L, 2, 0), priority);
    return 0;
}

int nodeUnscheduleUpdate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.Node:unscheduleUpdate", argc, 0);
    selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_unscheduleUpdate")->unscheduleUpdate();
    return 0;
}

// The script gets back the scheduler's entry id, not the handler id, and passes that to
// unscheduleScriptEntry to stop the calls.
int schedulerScheduleScriptFunc(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 3)
        return luaL_error(L, kCountError, "kt.Scheduler:scheduleScriptFunc", argc, 3);
    Scheduler* scheduler = selfOrRaise<Scheduler>(L, "kt.Scheduler", "tolua_kite_Scheduler_scheduleScriptFunc");
    double interval = 0;
    luaval_to_number(L, 3, &interval, "tolua_kite_Scheduler_scheduleScriptFunc");
    bool paused = false;
    luaval_to_boolean(L, 4, &paused, "tolua_kite_Scheduler_scheduleScriptFunc");
    const int handler = toluafix_ref_function(L, 2, 0);
    const unsigned int entry =
        scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), static_cast<float>(interval), paused);
    lua_pushnumber(L, entry);
    return 1;
}

int schedulerUnscheduleScriptEntry(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.Scheduler:unscheduleScriptEntry", argc, 1);
    Scheduler* scheduler = selfOrRaise<Scheduler>(L, "kt.Scheduler", "tolua_kite_Scheduler_unscheduleScriptEntry");
    unsigned int entry = 0;
    // The call is made only when the conversion succeeds, so a value that does not convert cancels
    // nothing instead of entry 0.
    if (luaval_to_uint32(L, 2, &entry, "tolua_kite_Scheduler_unscheduleScriptEntry"))
        scheduler->unscheduleScriptEntry(entry);
    return 0;
}

// Sets the functions raw into the class table the registry holds under the Lua type name; a
// class the generated module did not register gets nothing.
void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions)
{
    lua_pushstring(L, luaType);
    // The raw lookup leaves either the class table or nil on top, so the single pop at the end
    // balances the stack in both cases.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* f = functions; f->name; ++f) {
            lua_pushstring(L, f->name);
            lua_pushcfunction(L, f->func);
            // With the name and function pushed, the class table sits at -3. The set consumes both
            // and leaves the table on top for the next entry.
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

} // namespace

int register_all_kite_manual(lua_State* L)
{
    if (!L)
        return 0;
    // The null name ends the loop in addFunctions, so that entry must stay last.
    static const luaL_Reg node[] = {{"registerScriptHandler", nodeRegisterScriptHandler},
                                    {"unregisterScriptHandler", nodeUnregisterScriptHandler},
                                    {"scheduleUpdateWithPriorityLua", nodeScheduleUpdateWithPriorityLua},
                                    {"unscheduleUpdate", nodeUnscheduleUpdate},
                                    {nullptr, nullptr}};
    static const luaL_Reg scheduler[] = {{"scheduleScriptFunc", schedulerScheduleScriptFunc},
                                         {"unscheduleScriptEntry", schedulerUnscheduleScriptEntry},
                                         {nullptr, nullptr}};
    addFunctions(L, "kt.Node", node);
    addFunctions(L, "kt.Scheduler", scheduler);
    return 0;
}
