#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/bind/2d/LuaTileGid.h"

#include <cstdint>
#include <string>
#include <vector>

#include "2d/FastTMXLayer.h"
#include "2d/SpritePolygon.h"

using namespace kite;
using namespace kite::lua_manual;

namespace {

int layerGetTileGIDAt(lua_State* L)
{
    return tileGIDAt<experimental::TMXLayer>(L, "ktexp.TMXLayer:getTileGIDAt", "ktexp.TMXLayer",
                                             "lua_kite_experimental_TMXLayer_getTileGIDAt");
}

// Whether the list at lo starts with a vertex record (a table with vertices, colors and texCoords).
bool startsWithVertexRecord(lua_State* L, int lo)
{
    if (!lua_istable(L, lo))
        return false;
    lua_rawgeti(L, lo, 1);
    bool record = lua_istable(L, -1);
    for (const char* field : {"vertices", "colors", "texCoords"}) {
        if (!record)
            break;
        lua_getfield(L, -1, field);
        record = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return record;
}

// The creation forms are tried in a fixed order; the first whose arguments all convert creates.
// The list conversions take any table, so a rectangle given where a list is expected is an empty list.
experimental::SpritePolygon* createPolygon(lua_State* L, int argc, bool* matched)
{
    using experimental::SpritePolygon;
    *matched = true;
    std::string file;
    if (argc < 1 || argc > 4 || !luaval_to_std_string(L, 2, &file)) {
        *matched = false;
        return nullptr;
    }
    std::vector<Vec2> points;
    std::vector<unsigned short> indices;
    Rect rect;
    if (argc == 3 && luaval_to_std_vector_vec2(L, 3, &points) && !startsWithVertexRecord(L, 3) &&
        luaval_to_std_vector_ushort(L, 4, &indices))
        return SpritePolygon::create(file, points, indices, Rect::ZERO);
    points.clear();
    indices.clear();
    if (argc == 4 && luaval_to_std_vector_vec2(L, 3, &points) && luaval_to_std_vector_ushort(L, 4, &indices) &&
        luaval_to_rect(L, 5, &rect))
        return SpritePolygon::create(file, points, indices, rect);
    points.clear();
    indices.clear();
    std::vector<V3F_C4B_T2F> vertices;
    if (argc == 3 && luaval_to_std_vector_v3f_c4b_t2f(L, 3, &vertices) && luaval_to_std_vector_ushort(L, 4, &indices))
        return SpritePolygon::create(file, vertices, indices);
    if (argc == 2 && luaval_to_std_vector_vec2(L, 3, &points))
        return SpritePolygon::create(file, points, Rect::ZERO);
    if (argc == 1)
        return SpritePolygon::create(file, Rect::ZERO, -1);
    double optimization = 0;
    if (argc == 3 && luaval_to_rect(L, 3, &rect) && luaval_to_number(L, 4, &optimization))
        return SpritePolygon::create(file, rect, static_cast<float>(optimization));
    *matched = false;
    return nullptr;
}

int spritePolygonCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    // The index lists of the forms with three and four arguments: NaN or an infinity names no index.
    if (argc == 3 || argc == 4)
        lua_binding::refuseNonFiniteIntegers(L, "ktexp.SpritePolygon:create", {{4, "indices", true}});
    bool matched = false;
    experimental::SpritePolygon* sprite = createPolygon(L, argc, &matched);
    if (!matched)
        return luaL_error(L, kCountErrorBare, "ktexp.SpritePolygon:create", argc, 1);
    object_to_luaval<experimental::SpritePolygon>(L, "ktexp.SpritePolygon", sprite);
    return 1;
}

} // namespace

namespace kite::lua_manual {

void registerExperimentalBindings(lua_State* L)
{
    static const luaL_Reg layer[] = {{"getTileGIDAt", layerGetTileGIDAt}, {nullptr, nullptr}};
    static const luaL_Reg polygon[] = {{"create", spritePolygonCreate}, {nullptr, nullptr}};
    addFunctions(L, "ktexp.TMXLayer", layer);
    addFunctions(L, "ktexp.SpritePolygon", polygon);
}

} // namespace kite::lua_manual
