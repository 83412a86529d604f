#pragma once

struct lua_State;

namespace kite::lua_manual {

// Files, user defaults, the application, the GL view, cameras and the console.
void registerPlatformBindings(lua_State* L);

} // namespace kite::lua_manual

// The kt.utils table (screen capture, child search). Returns 0.
int register_all_kite_module_manual(lua_State* L);
// The global matrix and vector functions. Returns 0.
int register_all_kite_math_manual(lua_State* L);
