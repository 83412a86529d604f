#pragma once

struct lua_State;

// Module functions of the generated engine bindings (tools/bindgen). Each creates its module
// table with its classes and returns 1. A Lua stack runs these two by default.
int register_all_kite(lua_State* L);
int register_all_kite_experimental(lua_State* L);
// Registered by register_studio_module, not by default.
int register_all_kite_studio(lua_State* L);
