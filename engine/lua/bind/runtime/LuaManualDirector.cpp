#include "lua/bind/runtime/LuaManualRuntime.h"
#include "lua/bind/LuaManualSupport.h"

#include "lua.hpp"

namespace {

// A script runs inside a frame, whose caller still uses the scenes, listeners and caches these
// free at once; the deferred steps end or restart the director once the frame is over.
int refuseReset(lua_State* L)
{
    return luaL_error(L, "kt.Director:reset cannot be called from a script: it frees what the frame in "
                         "progress uses; endToLua() ends the game and restart() restarts it, each after the frame");
}

int refusePurgeDirector(lua_State* L)
{
    return luaL_error(L, "kt.Director:purgeDirector cannot be called from a script: it frees what the frame in "
                         "progress uses; endToLua() ends the game after the frame");
}

} // namespace

namespace kite::lua_manual {

void registerDirectorBindings(lua_State* L)
{
    static const luaL_Reg director[] = {
        {"reset", refuseReset}, {"purgeDirector", refusePurgeDirector}, {nullptr, nullptr}};
    addFunctions(L, "kt.Director", director);
}

} // namespace kite::lua_manual
