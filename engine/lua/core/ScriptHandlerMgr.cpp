/*
 * Keeps the Lua functions attached to engine objects as integer ids and lets scripts attach and
 * detach them. A script's call enters a binding function, which checks the arguments, turns the
 * Lua function into an id and passes it to the shared manager. The manager files the id under the
 * object's address and a handler type, and hands it to the Lua engine for release once it is
 * replaced or removed. An id of 0 from a lookup means no handler. copyObjectHandler gives a second
 * object its own id for the same function.
 */
#include "lua/core/ScriptHandlerMgr.h"

#include <new>

#include "lua.hpp"
#include "tolua++.h"

#include "base/SaturatingConversions.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/ToluaFix.h"

namespace kite {

namespace {

// Stays null until getInstance is first called; later calls return the same manager.
ScriptHandlerMgr* s_scriptHandlerMgr = nullptr;

void releaseHandler(int handler)
{
    // With no engine there is nothing to release the id from, so it is simply dropped.
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->removeScriptHandler(handler);
}

} // namespace

int copyObjectHandler(void* original, void* copy, ScriptHandlerMgr::HandlerType type)
{
    ScriptHandlerMgr* manager = ScriptHandlerMgr::getInstance();
    const int handler = manager->getObjectHandler(original, type);
    // A null original already gives handler 0. A null copy stops here, before a new id is made
    // that no entry would own.
    if (!handler || !copy)
        return 0;
    ScriptEngineManager* engines = ScriptEngineManager::peekInstance();
    ScriptEngineProtocol* engine = engines ? engines->getScriptEngine() : nullptr;
    if (!engine)
        return 0;
    // Removing a handler releases its id, so an id shared by both objects would go dead for one
    // when the other let go.
    const int copied = engine->reallocateScriptHandler(handler);
    if (copied <= 0)
        return 0;
    // The manager owns the new id from here on, and releases what the copy held under this type
    // before.
    manager->addObjectHandler(copy, copied, type);
    return copied;
}

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    if (!s_scriptHandlerMgr)
        s_scriptHandlerMgr = new (std::nothrow) ScriptHandlerMgr();
    return s_scriptHandlerMgr;
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const
{
    if (!object || _mapObjectHandlers.empty())
        return 0;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return 0;
    for (const auto& pair : it->second) {
        if (pair.first == type)
            return pair.second;
    }
    return 0;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type)
{
    if (!object)
        return;
    // Without this the old pair would stay in front and getObjectHandler would keep finding it.
    // The new pair goes to the end of the list, even when it replaces one from the middle.
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type)
{
    if (!object || _mapObjectHandlers.empty())
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return;
    Pairs& pairs = it->second;
    for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
        if (pair->first == type) {
            // Read before the erase, which invalidates the iterator. The pair is out of the list
            // before the engine is called, and the return keeps the loop from stepping a dead
            // iterator.
            const int handler = pair->second;
            pairs.erase(pair);
            releaseHandler(handler);
            return;
        }
    }
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    if (!object || _mapObjectHandlers.empty())
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return;
    // Out of the table before any release, so nothing a release triggers finds stale pairs.
    Pairs pairs = std::move(it->second);
    _mapObjectHandlers.erase(it);
    for (const auto& pair : pairs)
        releaseHandler(pair.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler)
{
    Pairs& pairs = _mapObjectHandlers[object];
    // On a fresh object the first call gives 10000 and the next 10001. If 10001 is then removed,
    // the last pair is 10000 again and the next call gives 10001 once more.
    const HandlerType type =
        pairs.empty() ? HandlerType::CustomBase : static_cast<HandlerType>(static_cast<int>(pairs.back().first) + 1);
    pairs.emplace_back(type, handler);
    return type;
}

} // namespace kite

namespace {

using kite::ScriptHandlerMgr;

int getInstanceFunction(lua_State* L)
{
    tolua_Error error;
    // Called on the class, not on an instance, so argument 1 must be the class table; a second
    // argument is refused.
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'getInstance'.", &error);
        return 0;
    }
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

ScriptHandlerMgr::HandlerType typeArgument(lua_State* L, int index)
{
    // Lua hands over a floating-point number, so it is brought into int range before the cast.
    // Numbers without a named constant pass through, which custom types such as 10001 rely on.
    return static_cast<ScriptHandlerMgr::HandlerType>(kite::detail::toIntSaturating(tolua_tonumber(L, index, 0)));
}

int registerScriptHandlerFunction(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &error) || !tolua_isusertype(L, 2, "kt.Ref", 0, &error) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 4, 0, &error) ||
        !tolua_isnoobj(L, 5, &error)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &error);
        return 0;
    }
    auto* manager = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    // The check above looks at the type only; a userdata whose address has been cleared passes it
    // and gives null here.
    if (!manager) {
        tolua_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_registerScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    // Stores the function in the registry under a new id, which then belongs to the manager.
    const int handler = toluafix_ref_function(L, 3, 0);
    manager->addObjectHandler(object, handler, typeArgument(L, 4));
    return 1;
}

int unregisterScriptHandlerFunction(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &error) || !tolua_isusertype(L, 2, "kt.Ref", 0, &error) ||
        !tolua_isnumber(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &error);
        return 0;
    }
    auto* manager = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!manager) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_unregisterScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    manager->removeObjectHandler(tolua_tousertype(L, 2, nullptr), typeArgument(L, 3));
    return 1;
}

int removeObjectAllHandlersFunction(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &error) || !tolua_isusertype(L, 2, "kt.Ref", 0, &error) ||
        !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &error);
        return 0;
    }
    auto* manager = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!manager) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
                    nullptr);
        return 0;
    }
    manager->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    return 1;
}

} // namespace

int tolua_script_handler_mgr_open(lua_State* L)
{
    tolua_open(L);
    // Creates the metatables by name; tolua_cclass below needs the one for its class to be there
    // already.
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    // A null name opens the global table, and the second beginmodule opens the class table inside
    // it, so the functions land in ScriptHandlerMgr. The two endmodule calls take those tables off
    // the stack again.
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", getInstanceFunction);
    tolua_function(L, "registerScriptHandler", registerScriptHandlerFunction);
    tolua_function(L, "unregisterScriptHandler", unregisterScriptHandlerFunction);
    tolua_function(L, "removeObjectAllHandlers", removeObjectAllHandlersFunction);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
