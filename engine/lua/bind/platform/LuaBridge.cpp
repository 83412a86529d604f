/*
 * Gives each Lua function a number that code outside Lua can hold, and counts how often it was
 * retained. Two registry tables share the work: one maps function to id, the other id to count.
 * Retaining a new function gives a fresh id with count 1; retaining it again gives the same id
 * with count 2.
 */
#include "lua/bind/platform/LuaBridge.h"

#include "lua.hpp"

namespace kite {

namespace {

const char kFunctionIds[] = "lua_bridge_function_id";
const char kFunctionRetains[] = "lua_bridge_function_id_retain";

// Pushes the registry table of that name, creating it when absent.
void pushTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

int LuaBridge::_newFunctionId = 0;

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCount)
{
    // A relative index would shift as values are pushed below, so it is made absolute: with 5
    // values, -2 becomes 4. Pseudo-indices stay as they are.
    if (functionIndex < 0 && functionIndex > LUA_REGISTRYINDEX)
        functionIndex = lua_gettop(L) + functionIndex + 1;
    // Nil cannot be a table key.
    if (lua_isnoneornil(L, functionIndex))
        return 0;
    pushTable(L, kFunctionIds);
    const int ids = lua_gettop(L);
    pushTable(L, kFunctionRetains);
    const int retains = lua_gettop(L);

    lua_pushvalue(L, functionIndex);
    lua_rawget(L, ids);
    int functionId = 0;
    if (lua_isnumber(L, -1)) {
        functionId = static_cast<int>(lua_tointeger(L, -1));
    } else {
        // Incrementing first makes 1 the lowest id, leaving 0 for no function.
        functionId = ++_newFunctionId;
        lua_pushvalue(L, functionIndex);
        lua_pushinteger(L, functionId);
        lua_rawset(L, ids);
    }
    lua_pop(L, 1);

    lua_rawgeti(L, retains, functionId);
    const int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) + 1 : 1;
    lua_pop(L, 1);
    lua_pushinteger(L, count);
    lua_rawseti(L, retains, functionId);

    lua_pop(L, 2);
    if (retainCount)
        *retainCount = count;
    return functionId;
}

} // namespace kite
