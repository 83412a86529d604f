/*
 * Gives Lua scripts the engine's immediate drawing functions for points, lines, polygons, circles
 * and curves. Each binding first has checkArguments test the argument kinds, then converts the
 * arguments with the small readers at the top and makes one DrawPrimitives call, returning nothing
 * to Lua. Point lists go through readPoints, which raises a Lua error for a bad element, or
 * through controlPoints, which makes the curve bindings draw nothing instead.
 * registerDrawPrimitives puts the bindings into the module that is open on the Lua stack.
 */
#include "lua/services/LuaGlBindings.h"

#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/DrawPrimitives.h"
#include "2d/PointArray.h"
#include "base/SaturatingConversions.h"
#include "base/Types.h"
#include "lua/core/LuaBasicConversions.h"
#include "math/Vec2.h"

using namespace kite;
using kite::lua_gl::checkArguments;

namespace {

// Turns a Lua number into a count without an out-of-range cast, which C++ leaves undefined: -3 and
// NaN give 0, 2.9 gives 2, 5e9 gives 0xFFFFFFFF. The negated comparison is what catches NaN.
unsigned int count32(lua_State* L, int lo)
{
    const double d = tolua_tonumber(L, lo, 0);
    if (!(d > 0))
        return 0;
    return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned int>(d);
}

float number(lua_State* L, int lo)
{
    return detail::toFloatSaturating(tolua_tonumber(L, lo, 0));
}

// The default of 1 applies only when the argument lies past the top of the stack, so a scale left
// out of the call means no scaling.
float optionalNumber(lua_State* L, int lo)
{
    return lua_gettop(L) < lo ? 1.0f : number(L, lo);
}

Vec2 point(lua_State* L, int lo)
{
    Vec2 value;
    luaval_to_vec2(L, lo, &value);
    return value;
}

// Element `index` of the point list at argument 1 is no table: the function's argument error.
int badElement(lua_State* L, const char* function, unsigned int index, const char* found)
{
    return luaL_error(L, "error in function '%s'.\n     element #%u of argument #1 is '%s'; 'table' expected.\n",
                      function, index, found);
}

// The first count points of the list at argument 1 into points. The count is checked against the
// list before anything is allocated, so a large count costs nothing. Raises the function's error
// for an element that is not a table.
void readPoints(lua_State* L, unsigned int count, const char* function, std::vector<Vec2>& points)
{
    // A count past the end is reported as the first missing element: a list of 3 points with a
    // count of 5 names element #4 as nil.
    const size_t length = lua_objlen(L, 1);
    if (count > length)
        badElement(L, function, static_cast<unsigned int>(length + 1), "nil");
    points.assign(count, Vec2::ZERO);
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i + 1));
        if (!lua_istable(L, -1)) {
            const char* found = lua_typename(L, lua_type(L, -1));
            // A Lua error raised by longjmp skips C++ destructors, so the vector's memory is given
            // back before badElement raises it. In the count check above the vector is still
            // empty, and found points to a type name Lua keeps.
            std::vector<Vec2>().swap(points);
            badElement(L, function, i + 1, found);
        }
        luaval_to_vec2(L, -1, &points[i]);
        // Each element is popped before the next is pushed, so the stack stays level however long
        // the list is.
        lua_pop(L, 1);
    }
}

int drawPoint(lua_State* L)
{
    checkArguments(L, "t", "drawPoint");
    DrawPrimitives::drawPoint(point(L, 1));
    return 0;
}

int drawPoints(lua_State* L)
{
    checkArguments(L, "tn", "drawPoints");
    const unsigned int count = count32(L, 2);
    // A count of 0, which also stands for negative input, ends the call before the list is looked
    // at, so bad elements then raise no error.
    if (count == 0)
        return 0;
    std::vector<Vec2> points;
    readPoints(L, count, "drawPoints", points);
    DrawPrimitives::drawPoints(points.data(), count);
    return 0;
}

int drawLine(lua_State* L)
{
    checkArguments(L, "tt", "drawLine");
    DrawPrimitives::drawLine(point(L, 1), point(L, 2));
    return 0;
}

int drawRect(lua_State* L)
{
    checkArguments(L, "tt", "drawRect");
    DrawPrimitives::drawRect(point(L, 1), point(L, 2));
    return 0;
}

int drawSolidRect(lua_State* L)
{
    checkArguments(L, "ttt", "drawSolidRect");
    Color4F color;
    // A third argument that is a table but does not convert to a colour draws nothing and raises
    // no error.
    if (luaval_to_color4f(L, 3, &color))
        DrawPrimitives::drawSolidRect(point(L, 1), point(L, 2), color);
    return 0;
}

int drawPoly(lua_State* L)
{
    // The same function name goes to checkArguments and readPoints, so both kinds of error report
    // ktDrawPoly, although scripts call the function as drawPoly.
    checkArguments(L, "tnb", "ktDrawPoly");
    const unsigned int count = count32(L, 2);
    if (count == 0)
        return 0;
    std::vector<Vec2> points;
    readPoints(L, count, "ktDrawPoly", points);
    DrawPrimitives::drawPoly(points.data(), count, lua_toboolean(L, 3) != 0);
    return 0;
}

int drawSolidPoly(lua_State* L)
{
    checkArguments(L, "tnt", "drawSolidPoly");
    const unsigned int count = count32(L, 2);
    if (count == 0)
        return 0;
    std::vector<Vec2> points;
    readPoints(L, count, "drawSolidPoly", points);
    Color4F color;
    // The points are read first, so a bad element raises its error even when the colour would have
    // stopped the drawing.
    if (luaval_to_color4f(L, 3, &color))
        DrawPrimitives::drawSolidPoly(points.data(), count, color);
    return 0;
}

int drawCircle(lua_State* L)
{
    checkArguments(L, "tnnnbNN", "drawCircle");
    // Arguments 6 and 7 are the optional pair: left out, both become 1.
    DrawPrimitives::drawCircle(point(L, 1), number(L, 2), number(L, 3), count32(L, 4), lua_toboolean(L, 5) != 0,
                               optionalNumber(L, 6), optionalNumber(L, 7));
    return 0;
}

int drawSolidCircle(lua_State* L)
{
    checkArguments(L, "tnnnNN", "drawSolidCircle");
    DrawPrimitives::drawSolidCircle(point(L, 1), number(L, 2), number(L, 3), count32(L, 4), optionalNumber(L, 5),
                                    optionalNumber(L, 6));
    return 0;
}

int drawQuadBezier(lua_State* L)
{
    checkArguments(L, "tttn", "drawQuadBezier");
    DrawPrimitives::drawQuadBezier(point(L, 1), point(L, 2), point(L, 3), count32(L, 4));
    return 0;
}

int drawCubicBezier(lua_State* L)
{
    checkArguments(L, "ttttn", "drawCubicBezier");
    DrawPrimitives::drawCubicBezier(point(L, 1), point(L, 2), point(L, 3), point(L, 4), count32(L, 5));
    return 0;
}

// The list at argument 1 as control points; null (draws nothing) when it is empty or an element is
// not a table.
PointArray* controlPoints(lua_State* L)
{
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 1, &points, &count) || count == 0)
        return nullptr;
    PointArray* array = PointArray::create(count);
    if (array) {
        for (int i = 0; i < count; ++i)
            array->addControlPoint(points[i]);
    }
    // The converter's array belongs to this function, and it is freed even when no PointArray
    // could be created, in which case null is returned.
    delete[] points;
    return array;
}

int drawCatmullRom(lua_State* L)
{
    checkArguments(L, "tn", "drawCatmullRom");
    if (PointArray* points = controlPoints(L))
        DrawPrimitives::drawCatmullRom(points, count32(L, 2));
    return 0;
}

int drawCardinalSpline(lua_State* L)
{
    checkArguments(L, "tnn", "drawCardinalSpline");
    if (PointArray* points = controlPoints(L))
        DrawPrimitives::drawCardinalSpline(points, number(L, 2), count32(L, 3));
    return 0;
}

int drawColor4B(lua_State* L)
{
    checkArguments(L, "nnnn", "drawColor4B");
    // The low 8 bits of each integer: 256 is 0.
    auto byte = [L](int lo) {
        // Going through int lets negative numbers wrap as well: -1 gives 255 and 300 gives 44.
        return static_cast<unsigned char>(static_cast<unsigned int>(detail::toIntSaturating(tolua_tonumber(L, lo, 0))));
    };
    DrawPrimitives::setDrawColor4B(byte(1), byte(2), byte(3), byte(4));
    return 0;
}

int drawColor4F(lua_State* L)
{
    checkArguments(L, "nnnn", "drawColor4F");
    DrawPrimitives::setDrawColor4F(number(L, 1), number(L, 2), number(L, 3), number(L, 4));
    return 0;
}

int setPointSize(lua_State* L)
{
    checkArguments(L, "n", "setPointSize");
    DrawPrimitives::setPointSize(number(L, 1));
    return 0;
}

} // namespace

namespace kite::lua_gl {

// Call it between tolua_beginmodule and tolua_endmodule, as tolua_function stores each binding in
// the table on the top of the stack.
void registerDrawPrimitives(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"drawPoint", drawPoint},
        {"drawPoints", drawPoints},
        {"drawLine", drawLine},
        {"drawRect", drawRect},
        {"drawSolidRect", drawSolidRect},
        {"drawPoly", drawPoly},
        {"drawSolidPoly", drawSolidPoly},
        {"drawCircle", drawCircle},
        {"drawSolidCircle", drawSolidCircle},
        {"drawQuadBezier", drawQuadBezier},
        {"drawCubicBezier", drawCubicBezier},
        {"drawCatmullRom", drawCatmullRom},
        {"drawCardinalSpline", drawCardinalSpline},
        {"drawColor4B", drawColor4B},
        {"drawColor4F", drawColor4F},
        {"setPointSize", setPointSize},
    };
    for (const luaL_Reg& function : functions)
        tolua_function(L, function.name, function.func);
}

} // namespace kite::lua_gl
