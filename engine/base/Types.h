#pragma once

#include <cstdint>
#include <string>

#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kite {

struct Color4B;
struct Color4F;

// A node's display colour: three bytes.
struct Color3B
{
    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Drops the alpha.
    Color3B(const Color4B& color);

    bool operator==(const Color3B& right) const { return r == right.r && g == right.g && b == right.b; }

    uint8_t r;
    uint8_t g;
    uint8_t b;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// A vertex colour: four bytes.
struct Color4B
{
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Alpha 255.
    Color4B(const Color3B& color);
    // Each component × 255, truncated toward zero; components outside 0 to 1 (and NaN) saturate.
    Color4B(const Color4F& color);

    bool operator!=(const Color4B& right) const;
    // Each byte equals the float × 255 truncated to an integer.
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4F& right) const;

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// A colour of floats from 0 to 1, for drawing primitives and clearing.
struct Color4F
{
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    float r;
    float g;
    float b;
    float a;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// A pair of GL blend factors.
struct BlendFunc
{
    uint32_t src;
    uint32_t dst;

    // (GL_ONE, GL_ZERO)
    static const BlendFunc DISABLE;
    // (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // (GL_SRC_ALPHA, GL_ONE)
    static const BlendFunc ADDITIVE;
};

// A texture coordinate.
struct Tex2F
{
    constexpr Tex2F() : u(0.0f), v(0.0f) {}
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}

    float u;
    float v;
};

// The 2D vertex of drawn shapes: position, colour, texture coordinate (20 bytes, read by GL as is).
struct V2F_C4B_T2F
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The vertex of every batched quad and triangle: position, colour, texture coordinate (24 bytes,
// read by GL as is).
struct V3F_C4B_T2F
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four vertices: top-left, bottom-left, top-right, bottom-right; drawn as the triangles (0, 1, 2)
// and (3, 2, 1).
struct V3F_C4B_T2F_Quad
{
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// The four corners of one grid tile: bottom-left, bottom-right, top-left, top-right (12 packed floats).
struct Quad3
{
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

static_assert(sizeof(V2F_C4B_T2F) == 20, "GL reads V2F_C4B_T2F as 20 packed bytes");
static_assert(sizeof(V3F_C4B_T2F) == 24, "GL reads V3F_C4B_T2F as 24 packed bytes");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a quad is four packed vertices");
static_assert(sizeof(Quad3) == 48, "a tile is twelve packed floats");

// Returned by reference where a name or a text is absent.
extern const std::string STD_STRING_EMPTY;

} // namespace kite
