/*
 * Defines the named colours and blend modes, and converts and compares byte colours with float
 * colours. Both operations multiply a float component by 255 and truncate, but only the conversion
 * clamps. A component of 2.0 therefore converts to 255 and yet compares unequal to it.
 */
#include "base/Types.h"

#include <cmath>

namespace kite {

namespace {

// GL blend factors, kept here so that this header needs no GL include.
constexpr uint32_t kGlZero = 0;
constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;

// f × 255 truncated toward zero, saturated to a byte; NaN gives 0.
uint8_t unitFloatToByte(float f)
{
    const float scaled = f * 255.0f;
    // Written as a negation so that NaN, for which > is false, also returns here instead of
    // reaching the cast.
    if (!(scaled > 0.0f))
        return 0;
    // Must precede the cast, because converting a float of 256 or more to uint8_t is undefined.
    if (scaled >= 255.0f)
        return 255;
    // Truncates, does not round: 0.5 gives 127.5 and so 127, the green of Color4B::ORANGE.
    return static_cast<uint8_t>(scaled);
}

// NaN matches no byte here, although unitFloatToByte turns it into 0.
bool byteMatchesUnitFloat(uint8_t byte, float f)
{
    // Compared as floats, so that no out-of-range float is ever converted to an integer.
    return static_cast<float>(byte) == std::trunc(f * 255.0f);
}

} // namespace

// Constexpr constructors with literal arguments make the colour constants statically initialised,
// so static initialisers in other files can read them.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

// The source replaces the destination: source × 1 + destination × 0.
const BlendFunc BlendFunc::DISABLE = {kGlOne, kGlZero};
// For colours already multiplied by their alpha: the source is added unscaled, and the destination
// keeps a share of 1 - alpha.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {kGlOne, kGlOneMinusSrcAlpha};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {kGlSrcAlpha, kGlOneMinusSrcAlpha};
// The destination keeps its full weight, so drawing adds light and never darkens.
const BlendFunc BlendFunc::ADDITIVE = {kGlSrcAlpha, kGlOne};

const std::string STD_STRING_EMPTY;

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color4B::Color4B(const Color3B& color) : r(color.r), g(color.g), b(color.b), a(255) {}

Color4B::Color4B(const Color4F& color)
    : r(unitFloatToByte(color.r)), g(unitFloatToByte(color.g)), b(unitFloatToByte(color.b)), a(unitFloatToByte(color.a))
{
}

bool Color4B::operator!=(const Color4B& right) const
{
    return r != right.r || g != right.g || b != right.b || a != right.a;
}

bool Color4B::operator==(const Color4F& right) const
{
    return byteMatchesUnitFloat(r, right.r) && byteMatchesUnitFloat(g, right.g) && byteMatchesUnitFloat(b, right.b) &&
           byteMatchesUnitFloat(a, right.a);
}

bool Color4B::operator!=(const Color4F& right) const
{
    return !(*this == right);
}

} // namespace kite
