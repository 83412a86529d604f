#pragma once

struct lua_State;

// The hand-written additions to the generated kt classes: the ones that take Lua functions, and
// the ones whose Lua form differs from the native signature. They run after the generated module
// and replace its functions of the same name. So far: kt.Node's script handler and per-frame update,
// and kt.Scheduler's script timers. Returns 0.
int register_all_kite_manual(lua_State* L);
