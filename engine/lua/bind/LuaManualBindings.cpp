/*
 * Two entry points forward one Lua state to the areas' registration functions and keep no state
 * themselves; a null state registers nothing yet still returns 0, so the result cannot tell a
 * caller whether anything was registered.
 */
#include "lua/bind/LuaManualBindings.h"

#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/base/LuaManualBase.h"
#include "lua/bind/platform/LuaManualPlatform.h"
#include "lua/bind/renderer/LuaManualRenderer.h"
#include "lua/bind/runtime/LuaManualRuntime.h"

using namespace kite::lua_manual;

int register_all_kite_manual(lua_State* L)
{
    if (!L)
        return 0;
    registerRefBindings(L);
    registerNodeBindings(L);
    registerLayerBindings(L);
    registerMenuBindings(L);
    registerActionBindings(L);
    registerSchedulerBindings(L);
    registerListenerBindings(L);
    registerDirectorBindings(L);
    registerRendererBindings(L);
    registerTileMapBindings(L);
    registerPlatformBindings(L);
    return 0;
}

int register_all_kite_experimental_manual(lua_State* L)
{
    if (!L)
        return 0;
    registerExperimentalBindings(L);
    return 0;
}
