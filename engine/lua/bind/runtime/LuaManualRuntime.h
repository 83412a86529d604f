#pragma once

struct lua_State;

namespace kite::lua_manual {

// Layers' touch, keypad and accelerometer switches; the event listeners scripts make.
void registerLayerBindings(lua_State* L);
void registerListenerBindings(lua_State* L);
// The director's teardown, refused to scripts.
void registerDirectorBindings(lua_State* L);

} // namespace kite::lua_manual
