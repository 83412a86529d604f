#pragma once

struct lua_State;

namespace kite::lua_manual {

// The scheduler's script functions.
void registerSchedulerBindings(lua_State* L);

} // namespace kite::lua_manual
