/*
 * Registers nothing: the renderer hook takes a Lua state and ignores it.
 */
#include "lua/LuaManualSupport.h"

using namespace kite;
using namespace kite::lua_manual;

namespace kite::lua_manual {

void registerRendererBindings(lua_State* L)
{
    (void)L;
}

} // namespace kite::lua_manual
