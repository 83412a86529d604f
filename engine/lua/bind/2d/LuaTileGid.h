#pragma once

#include <cstdint>

#include "2d/TMXMapInfo.h"
#include "lua/bind/LuaManualSupport.h"

namespace kite::lua_manual {

// getTileGIDAt(coordinate [, flags]) of either tile layer: the GID and 0, or, with flags given, the
// GID and the tile's flags.
template <class Layer> int tileGIDAt(lua_State* L, const char* method, const char* luaClass, const char* function)
{
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2)
        return luaL_error(L, kCountErrorSpaced, method, argc, 1);
    auto* layer = selfOrRaise<Layer>(L, luaClass, function);
    Vec2 coordinate;
    if (!luaval_to_vec2(L, 2, &coordinate))
        return 0;
    if (argc == 1) {
        lua_pushnumber(L, layer->getTileGIDAt(coordinate));
        lua_pushnumber(L, 0);
        return 2;
    }
    int given = 0;
    if (!readInteger(L, 3, "flags", &given))
        return 0;
    auto flags = static_cast<TMXTileFlags>(static_cast<uint32_t>(given));
    const uint32_t gid = layer->getTileGIDAt(coordinate, &flags);
    lua_pushnumber(L, gid);
    // Signed, so the top flag bit reads as a negative number.
    lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(flags)));
    return 2;
}

} // namespace kite::lua_manual
