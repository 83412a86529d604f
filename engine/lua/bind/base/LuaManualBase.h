#pragma once

struct lua_State;

namespace kite::lua_manual {

// Retain, release and autorelease as scripts may use them: a script gives back only what it took.
void registerRefBindings(lua_State* L);

// The scheduler's script functions.
void registerSchedulerBindings(lua_State* L);

} // namespace kite::lua_manual
