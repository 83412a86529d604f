#pragma once

// kt.utils and the global matrix and vector functions (register_all_kite_module_manual,
// register_all_kite_math_manual) belong to the platform area; the stack registers them beside this.
#include "lua/bind/platform/LuaManualPlatform.h"

struct lua_State;

// The hand-written additions to the generated kt classes: the ones that take Lua functions, and
// the ones whose Lua form differs from the native signature. They run after the generated module
// and replace its functions of the same name; each area registers its own, in a fixed order.
// Returns 0.
int register_all_kite_manual(lua_State* L);

// The hand-written additions to the generated ktexp classes, run right after that module; each goes
// only into a class table the module made. Returns 0.
int register_all_kite_experimental_manual(lua_State* L);
