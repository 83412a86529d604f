/*
 * Binds tile layer access and GID properties for the kt.TMX classes. Reading a GID is left to the
 * shared tileGIDAt template, while setTiles turns a Lua list into a C array sized to the layer.
 */
#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/bind/2d/LuaTileGid.h"

#include <cstdint>
#include <cstdlib>

#include "2d/TMXLayer.h"
#include "2d/TMXTiledMap.h"
#include "base/Value.h"

using namespace kite;
using namespace kite::lua_manual;

namespace {

int layerGetTileGIDAt(lua_State* L)
{
    return tileGIDAt<TMXLayer>(L, "kt.TMXLayer:getTileGIDAt", "kt.TMXLayer", "lua_kite_TMXLayer_getTileGIDAt");
}

int layerSetTiles(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.TMXLayer:setTiles", argc, 1);
    TMXLayer* layer = selfOrRaise<TMXLayer>(L, "kt.TMXLayer", "lua_kite_TMXLayer_setTiles");
    // Anything but a table counts as length 0 and raises the same error as an empty list.
    const size_t length = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    if (length == 0)
        return luaL_error(L, "Table's len equal 0");
    // The layer reads exactly its cell count: a shorter list is padded with empty cells, a
    // longer one cut.
    const size_t cells = layer->getCellCount();
    // Zeroed memory makes unread cells empty. At least one element is requested, because calloc
    // may return null for a size of zero, which would look like a lack of memory.
    auto* tiles = static_cast<uint32_t*>(std::calloc(cells ? cells : 1, sizeof(uint32_t)));
    if (!tiles)
        return luaL_error(L, "not enough memory");
    // For a layer of 6 cells, a list of 4 fills four and leaves two at 0; a list of 10 is read up
    // to its sixth entry.
    const size_t read = length < cells ? length : cells;
    for (size_t i = 0; i < read; ++i) {
        // Lua lists start at 1, so entry i + 1 fills tiles[i]. An entry that is not a number
        // leaves its cell at 0.
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        if (lua_type(L, -1) == LUA_TNUMBER)
            luaval_to_uint32(L, -1, &tiles[i]);
        lua_pop(L, 1);
    }
    // The calloc buffer is handed to the layer and not freed here.
    layer->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

int mapGetPropertiesForGID(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.TMXTiledMap:getPropertiesForGID", argc, 1);
    TMXTiledMap* map = selfOrRaise<TMXTiledMap>(L, "kt.TMXTiledMap", "lua_kite_TMXTiledMap_getPropertiesForGID");
    int gid = 0;
    if (!readInteger(L, 2, "gid", &gid))
        return 0;
    const Value properties = map->getPropertiesForGID(gid);
    // A GID without properties reads as nil in the script.
    if (properties.getType() == Value::Type::NONE)
        lua_pushnil(L);
    else
        ktvalue_to_luaval(L, properties);
    return 1;
}

} // namespace

namespace kite::lua_manual {

void registerTileMapBindings(lua_State* L)
{
    static const luaL_Reg layer[] = {
        {"getTileGIDAt", layerGetTileGIDAt}, {"setTiles", layerSetTiles}, {nullptr, nullptr}};
    static const luaL_Reg map[] = {{"getPropertiesForGID", mapGetPropertiesForGID}, {nullptr, nullptr}};
    addFunctions(L, "kt.TMXLayer", layer);
    addFunctions(L, "kt.TMXTiledMap", map);
}

} // namespace kite::lua_manual
