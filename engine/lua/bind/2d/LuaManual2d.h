#pragma once

struct lua_State;

namespace kite::lua_manual {

// The scene graph's hand-written additions, each into the classes the generated module made.
void registerNodeBindings(lua_State* L);
void registerMenuBindings(lua_State* L);
void registerActionBindings(lua_State* L);
void registerTileMapBindings(lua_State* L);
// ktexp.TMXLayer:getTileGIDAt and ktexp.SpritePolygon:create.
void registerExperimentalBindings(lua_State* L);

} // namespace kite::lua_manual
