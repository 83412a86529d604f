#pragma once

struct lua_State;

// The hand-written additions to the generated kt classes: the ones that take Lua functions, and
// the ones whose Lua form differs from the native signature. They run after the generated module
// and replace its functions of the same name. Returns 0.
int register_all_kite_manual(lua_State* L);
// The kt.utils table (screen capture, child search). Returns 0.
int register_all_kite_module_manual(lua_State* L);
// The global matrix and vector functions. Returns 0.
int register_all_kite_math_manual(lua_State* L);
