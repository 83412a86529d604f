#include "lua/core/LuaFunction.h"

#include "lua.hpp"

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"

namespace kite {

namespace {

const void* registryOf(lua_State* L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const void* registry = lua_topointer(L, -1);
    lua_pop(L, 1);
    return registry;
}

} // namespace

LuaFunction::LuaFunction(lua_State* L, int lo) : _main(mainState(L)), _handler(toluafix_ref_function(L, lo, 0)) {}

LuaFunction::~LuaFunction()
{
    release();
}

LuaStack* LuaFunction::stack() const
{
    return _handler ? stackOf(_main) : nullptr;
}

void LuaFunction::release()
{
    if (LuaStack* owner = stack())
        owner->removeScriptHandler(_handler);
    _handler = 0;
}

lua_State* LuaFunction::mainState(lua_State* L)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    lua_State* main = engine && engine->getLuaStack() ? engine->getLuaStack()->luaState() : nullptr;
    if (!L || !main || L == main)
        return L;
    // Every thread of a state shares its registry; no two states share one.
    return registryOf(L) == registryOf(main) ? main : L;
}

LuaStack* LuaFunction::stackOf(lua_State* main)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return main && stack && stack->luaState() == main ? stack : nullptr;
}

} // namespace kite
