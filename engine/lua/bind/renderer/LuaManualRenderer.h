#pragma once

struct lua_State;

namespace kite::lua_manual {

// Shaders, textures, labels and sprites.
void registerRendererBindings(lua_State* L);

} // namespace kite::lua_manual
