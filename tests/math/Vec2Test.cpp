/*
 * Checks the 2D and 3D vector maths against small tables of hand-computed results, one loop per
 * table. The rows mix ordinary values with the edges where a formula could divide by zero or lose
 * its input: zero and underflowing lengths, parallel or degenerate lines, an output that is also
 * an input. Where several forms of an operation exist, the same row drives them and they must
 * agree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/Vec2.h"
#include "math/Vec3.h"

using namespace kite;

namespace {
constexpr float kPi = 3.14159265358979f;
// Preloaded into output parameters. Rows that expect this value back prove that the call left its
// output untouched when it returned false.
constexpr float kSentinel = -12345.0f;
} // namespace

TEST(Vec2Test, LengthAndNormalize)
{
    struct Case
    {
        Vec2 in;
        float length;
        Vec2 normalized;
    };
    const Case cases[] = {
        {{3, 4}, 5.0f, {0.6f, 0.8f}},
        {{0, -2}, 2.0f, {0, -1}},
        {{-5, 0}, 5.0f, {-1, 0}},
        {{1, 0}, 1.0f, {1, 0}},
        // Too short to have a direction: left as it is.
        {{0, 0}, 0.0f, {0, 0}},
        {{1e-38f, 0}, 0.0f, {1e-38f, 0}}, // its square underflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << ", " << c.in.y << ")");
        EXPECT_FLOAT_EQ(c.in.length(), c.length);

        const Vec2 copy = c.in.getNormalized();
        EXPECT_FLOAT_EQ(copy.x, c.normalized.x);
        EXPECT_FLOAT_EQ(copy.y, c.normalized.y);

        Vec2 inPlace = c.in;
        inPlace.normalize();
        // Exact comparison on purpose: the in-place and copying forms must agree to the last bit,
        // including for vectors too short to normalize.
        EXPECT_EQ(inPlace.x, copy.x);
        EXPECT_EQ(inPlace.y, copy.y);
    }
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
}

TEST(Vec2Test, EqualsWithinFloatEpsilon)
{
    struct Case
    {
        Vec2 a, b;
        bool equal;
    };
    // The limit lies between the two offsets used here: FLT_EPSILON is about 1.19e-7, so 1e-7
    // counts as equal and 1.2e-7 does not, on either axis.
    const Case cases[] = {
        {{0, 0}, {1.2e-7f, 0}, false}, {{0, 0}, {1e-7f, 0}, true}, {{0, 0}, {0, 1.2e-7f}, false},
        {{0, 0}, {0, -1e-7f}, true},   {{5, 5}, {5, 5}, true},     {{1, 2}, {2, 1}, false},
        {{-1, 0}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Vec2Test, RotateByAngleAboutPivot)
{
    struct Case
    {
        Vec2 point, pivot;
        float angle;
        Vec2 expected;
    };
    // The pivot is subtracted, the offset turned counterclockwise and the pivot added back. For
    // (2, 1) about (1, 1) by kPi the offset (1, 0) becomes (-1, 0), giving (0, 1).
    const Case cases[] = {
        {{1, 0}, {0, 0}, kPi / 2, {0, 1}}, {{1, 0}, {0, 0}, -kPi / 2, {0, -1}}, {{2, 1}, {1, 1}, kPi, {0, 1}},
        {{3, 3}, {3, 3}, 1.0f, {3, 3}},    {{2, 0}, {1, 0}, kPi / 2, {1, 1}},   {{5, 7}, {0, 0}, 0.0f, {5, 7}},
    };
    for (const Case& c : cases) {
        const Vec2 r = c.point.rotateByAngle(c.pivot, c.angle);
        // An absolute tolerance is needed because kPi is rounded: the cosine of kPi / 2 is tiny
        // but not zero, and a relative comparison with 0 would fail.
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f) << c.point.x << "," << c.point.y << " by " << c.angle;
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f) << c.point.x << "," << c.point.y << " by " << c.angle;
    }
}

TEST(Vec2Test, IsLineIntersect)
{
    struct Case
    {
        Vec2 A, B, C, D;
        bool crosses;
        float s, t;
    };
    // s is the fraction along AB and t the fraction along CD. In the second row the lines cross at
    // (2, 0), two lengths of AB from A and halfway along CD, so s is 2 and t is 0.5.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f, 0.5f},
        // Crossing outside both segments still counts: the caller checks the range.
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, true, 2.0f, 0.5f},
        {{0, 0}, {4, 0}, {1, -2}, {1, -1}, true, 0.25f, 2.0f},
        // Parallel, coincident and degenerate lines.
        {{0, 0}, {1, 1}, {0, 1}, {1, 2}, false, kSentinel, kSentinel},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, false, kSentinel, kSentinel},
        {{1, 1}, {1, 1}, {0, 2}, {2, 0}, false, kSentinel, kSentinel},
        {{0, 0}, {2, 2}, {1, 1}, {1, 1}, false, kSentinel, kSentinel},
    };
    for (const Case& c : cases) {
        float s = kSentinel;
        float t = kSentinel;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t), c.crosses);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(t, c.t);
        // Either parameter may be left out.
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.crosses);
        float onlyS = kSentinel;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &onlyS, nullptr), c.crosses);
        EXPECT_FLOAT_EQ(onlyS, c.s);
    }
}

TEST(Vec3Test, CrossDotNormalize)
{
    struct Case
    {
        Vec3 a, b, cross;
        float dot;
    };
    // Swapping the operands flips the sign, as the first two rows show. For (1, 2, 3) and (4, 5,
    // 6), z is 1*5 - 2*4 = -3 and the dot product is 4 + 10 + 18 = 32.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0f}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.0f},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f}, {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, 32.0f},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}, 6.0f},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Vec3::cross(c.a, c.b, &out);
        EXPECT_FLOAT_EQ(out.x, c.cross.x);
        EXPECT_FLOAT_EQ(out.y, c.cross.y);
        EXPECT_FLOAT_EQ(out.z, c.cross.z);

        // In place, and with the output aliasing an input.
        Vec3 self = c.a;
        self.cross(c.b);
        EXPECT_FLOAT_EQ(self.x, c.cross.x);
        EXPECT_FLOAT_EQ(self.y, c.cross.y);
        EXPECT_FLOAT_EQ(self.z, c.cross.z);
        Vec3 aliased = c.b;
        // z is computed from the x and y of both inputs, so it exposes an early write. With (1, 2,
        // 3) and (4, 5, 6), storing x = -3 and y = 6 first would turn z into 1*6 - 2*(-3) = 12.
        Vec3::cross(c.a, aliased, &aliased);
        EXPECT_FLOAT_EQ(aliased.z, c.cross.z);

        EXPECT_FLOAT_EQ(c.a.dot(c.b), c.dot);
        EXPECT_FLOAT_EQ(Vec3::dot(c.a, c.b), c.dot);
    }

    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // The square of 1e-38 underflows to zero, so the length is zero and the vector must come back
    // unchanged instead of being divided by it.
    Vec3 tiny(1e-38f, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-38f);
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    Vec3 diff;
    Vec3::subtract(Vec3(5, 7, 9), Vec3(1, 2, 3), &diff);
    EXPECT_EQ(diff.x, 4.0f);
    EXPECT_EQ(diff.y, 5.0f);
    EXPECT_EQ(diff.z, 6.0f);
}
