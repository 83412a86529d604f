#pragma once

#include <cstdint>
#include <string>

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

// Returned by reference where a name or a text is absent.
extern const std::string STD_STRING_EMPTY;

} // namespace kite
