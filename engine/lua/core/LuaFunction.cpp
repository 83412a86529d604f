/*
 * Ties a handler id to the main Lua state that issued it, and gives the id back only while the
 * engine's stack still runs on that state.
 */
#include "lua/core/LuaFunction.h"

#include "lua.hpp"

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"

namespace kite {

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
    // With the id at zero stack() returns null, so a second release, or the destructor after one,
    // does nothing.
    _handler = 0;
}

lua_State* LuaFunction::mainState(lua_State* L)
{
    // Every thread of a state shares its registry, where the stack keeps itself.
    LuaStack* owner = LuaStack::fromState(L);
    return owner ? owner->luaState() : L;
}

LuaStack* LuaFunction::stackOf(lua_State* main)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return main && stack && stack->luaState() == main ? stack : nullptr;
}

} // namespace kite
