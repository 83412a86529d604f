/*
 * Pins the colour and blend types to exact values: how float channels turn into bytes, how byte
 * and float colours compare, what default and cross-type construction give, and that the named
 * constants agree across the three colour types. The tables lean on one rule, that a channel is
 * scaled by 255 and its fraction dropped, which makes some constants unequal although they share a
 * name. The blend presets are checked against the GL macros.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <limits>

#include "base/Types.h"

using namespace kite;

namespace {

// Returns a result object instead of a bool so that a failure shows all eight channels. The int
// casts keep the bytes from being printed as characters.
testing::AssertionResult sameBytes(const Color4B& actual, const Color4B& expected)
{
    if (actual != expected)
        return testing::AssertionFailure()
               << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
               << ") expected (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ", "
               << int(expected.a) << ")";
    return testing::AssertionSuccess();
}

} // namespace

TEST(TypesTest, Color4BFromColor4FTruncatesAndSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a clamp made of range checks alone could let it reach
    // the cast to a byte, whose result is then undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Color4F in;
        Color4B out;
    };
    // Traced through the rule: 0.5 gives 127.5 and so 127, 0.999 gives 254.745 and so 254, 0.004
    // gives 1.02 and so 1, and 0.0039 gives 0.9945 and so 0. Rounding instead of truncating would
    // break these rows.
    const Case cases[] = {
        {"orange", Color4F::ORANGE, {255, 127, 0, 255}},
        {"half truncates down", {0.5f, 0.5f, 0.5f, 0.5f}, {127, 127, 127, 127}},
        {"gray", Color4F::GRAY, {165, 165, 165, 255}},
        {"white", Color4F::WHITE, {255, 255, 255, 255}},
        {"black", Color4F::BLACK, {0, 0, 0, 255}},
        {"just under a step", {0.999f, 0.004f, 0.0039f, 0.0f}, {254, 1, 0, 0}},
        // Outside 0 to 1 the bytes saturate; NaN counts as 0.
        {"out of range", {2.0f, -1.0f, nan, 1.5f}, {255, 0, 0, 255}},
        {"huge and infinite", {1e30f, -1e30f, inf, -inf}, {255, 0, 255, 0}},
        {"slightly above one", {1.0001f, 1.01f, -0.0001f, -0.0f}, {255, 255, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBytes(Color4B(c.in), c.out)) << c.name;
}

TEST(TypesTest, Color4BAgainstColor4F)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Color4B bytes;
        Color4F floats;
        bool equal;
    };
    // Equality follows the same truncation: 0.5 matches the byte 127 and not 128. Saturation does
    // not apply, so 2.0 differs from 255 although converting it would give 255.
    const Case cases[] = {
        {"white", Color4B::WHITE, Color4F::WHITE, true},
        {"black", Color4B::BLACK, Color4F::BLACK, true},
        {"orange", Color4B::ORANGE, Color4F::ORANGE, true},
        // 0.65 × 255 truncates to 165, one below the byte constant.
        {"gray", Color4B::GRAY, Color4F::GRAY, false},
        {"half", {127, 127, 127, 127}, {0.5f, 0.5f, 0.5f, 0.5f}, true},
        {"half rounded up", {128, 128, 128, 128}, {0.5f, 0.5f, 0.5f, 0.5f}, false},
        {"alpha differs", {255, 255, 255, 0}, Color4F::WHITE, false},
        // Out-of-range floats compare by value, never converted into a byte.
        {"above one", {255, 255, 255, 255}, {2.0f, 1.0f, 1.0f, 1.0f}, false},
        {"huge", {255, 255, 255, 255}, {1e30f, 1.0f, 1.0f, 1.0f}, false},
        {"negative", {0, 0, 0, 0}, {-1.0f, 0.0f, 0.0f, 0.0f}, false},
        {"nan", {0, 0, 0, 0}, {nan, 0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        // Both operators are tested on every row so that they cannot drift apart.
        EXPECT_EQ(c.bytes == c.floats, c.equal) << c.name;
        EXPECT_EQ(c.bytes != c.floats, !c.equal) << c.name;
    }
}

TEST(TypesTest, ColorConversionsAndComparisons)
{
    const Color3B rgb(Color4B(1, 2, 3, 4));
    EXPECT_TRUE(rgb == Color3B(1, 2, 3));
    EXPECT_FALSE(rgb == Color3B(1, 2, 4));
    // A three-channel colour has no alpha to pass on, so going back gives 255 and the original 4
    // is lost.
    EXPECT_TRUE(sameBytes(Color4B(rgb), Color4B(1, 2, 3, 255)));

    EXPECT_FALSE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 4));
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(0, 2, 3, 4));

    EXPECT_TRUE(Color3B() == Color3B(0, 0, 0));
    // A default Color4B has alpha 0, unlike one made from a Color3B, which is opaque.
    EXPECT_TRUE(sameBytes(Color4B(), Color4B(0, 0, 0, 0)));
    const Color4F f;
    EXPECT_EQ(f.r, 0.0f);
    EXPECT_EQ(f.a, 0.0f);
}

TEST(TypesTest, NamedColoursAgreeAcrossTypes)
{
    struct Case
    {
        const char* name;
        const Color3B& c3;
        const Color4B& c4;
        const Color4F& cf;
        Color3B bytes;
        // False only for GRAY: its float channel comes to 165.75 and truncates to 165, while the
        // byte constants hold 166.
        bool floatMatchesBytes;
    };
    const Case cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, true},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, true},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, true},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, true},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, true},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}, true},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, true},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}, true},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}, false},
    };
    for (const Case& c : cases) {
        // Puts the colour's name into the message of any failure in this round.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.c3 == c.bytes);
        EXPECT_TRUE(Color3B(c.c4) == c.bytes);
        EXPECT_EQ(c.c4.a, 255);
        EXPECT_EQ(c.cf.a, 1.0f);
        EXPECT_EQ(c.c4 == c.cf, c.floatMatchesBytes);
    }
}

TEST(TypesTest, BlendPresetsAreGlFactors)
{
    struct Case
    {
        const char* name;
        const BlendFunc& blend;
        GLenum src, dst;
    };
    // The premultiplied preset takes the source as it is, since alpha is already in its colour;
    // the other alpha preset still has to multiply by it.
    const Case cases[] = {
        {"DISABLE", BlendFunc::DISABLE, GL_ONE, GL_ZERO},
        {"ALPHA_PREMULTIPLIED", BlendFunc::ALPHA_PREMULTIPLIED, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {"ALPHA_NON_PREMULTIPLIED", BlendFunc::ALPHA_NON_PREMULTIPLIED, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"ADDITIVE", BlendFunc::ADDITIVE, GL_SRC_ALPHA, GL_ONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.blend.src, c.src) << c.name;
        EXPECT_EQ(c.blend.dst, c.dst) << c.name;
    }
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}
