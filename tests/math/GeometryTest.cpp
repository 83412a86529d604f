/*
 * Pins the arithmetic of the 2D value types and their agreement with 4x4 matrices. Sizes and
 * rectangles are checked for tolerant comparison and for edges that count as inside. Affine
 * transforms are checked mainly by sending points through them, which fixes the order in which
 * translate, rotate and concat compose. CGAffineToGL bridges the two forms, so the same point or
 * rectangle can go through the affine and the matrix path and must give the same result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Rect.h"
#include "math/Size.h"

using namespace kite;

namespace {

constexpr float kPi = 3.14159265358979f;

// Compares all six fields with <=, so a tolerance of 0 asks for equality and a NaN in either
// transform counts as a difference.
bool sameTransform(const AffineTransform& x, const AffineTransform& y, float tolerance = 1e-6f)
{
    return std::fabs(x.a - y.a) <= tolerance && std::fabs(x.b - y.b) <= tolerance &&
           std::fabs(x.c - y.c) <= tolerance && std::fabs(x.d - y.d) <= tolerance &&
           std::fabs(x.tx - y.tx) <= tolerance && std::fabs(x.ty - y.ty) <= tolerance;
}

// Computes x' = a*x + c*y + tx and y' = b*x + d*y + ty.
Vec2 apply(const AffineTransform& t, float x, float y)
{
    return __KTPointApplyAffineTransform(Vec2(x, y), t);
}

} // namespace

TEST(SizeTest, EqualsWithinFloatEpsilonAndArithmetic)
{
    struct Case
    {
        Size a, b;
        bool equal;
    };
    // The limit lies between 1e-7 and 2e-7; the cases sit on both sides of it for width and for
    // height, with a negative difference too.
    const Case cases[] = {
        {{0, 0}, {1e-7f, 0}, true},  {{0, 0}, {2e-7f, 0}, false}, {{0, 0}, {0, -1e-7f}, true},
        {{0, 0}, {0, 2e-7f}, false}, {{3, 4}, {3, 4}, true},      {{3, 4}, {4, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.equals(c.b), c.equal)
            << c.a.width << "x" << c.a.height << " vs " << c.b.width << "x" << c.b.height;

    // Exact comparison, unlike equals.
    EXPECT_TRUE(Size(1, 2) == Size(1, 2));
    EXPECT_TRUE(Size(0, 0) != Size(1e-7f, 0));

    // Width is (3 + 1) * 2 - 1 = 7 and height (4 + 2) * 2 - 1 = 11.
    const Size s = (Size(3, 4) + Size(1, 2)) * 2.0f - Size(1, 1);
    EXPECT_EQ(s.width, 7.0f);
    EXPECT_EQ(s.height, 11.0f);
    const Size half = s / 2.0f;
    EXPECT_EQ(half.width, 3.5f);
    EXPECT_EQ(half.height, 5.5f);
}

TEST(RectTest, ContainsPointIncludesEdges)
{
    const Rect r(0, 0, 10, 5);
    EXPECT_EQ(r.getMaxX(), 10.0f);
    EXPECT_EQ(r.getMaxY(), 5.0f);
    struct Case
    {
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true},        {{10, 0}, true},       {{0, 5}, true},       {{10, 5}, true},       {{5, 2.5f}, true},
        {{10.001f, 2}, false}, {{-0.001f, 2}, false}, {{5, 5.001f}, false}, {{5, -0.001f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;

    // Covers x from -3 to -2 and y from 2 to 3, so (-2, 3) is its far corner; a test that ignored
    // the origin would wrongly accept (0, 0).
    const Rect moved(-3, 2, 1, 1);
    EXPECT_TRUE(moved.containsPoint(Vec2(-2, 3)));
    EXPECT_FALSE(moved.containsPoint(Vec2(0, 0)));
}

TEST(RectTest, IntersectsRectTouchingCounts)
{
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        Rect other;
        bool intersects;
    };
    // Sharing a single point is enough: the corner case ends at (0, 0), where r begins. A gap of
    // 0.01 on one axis is enough to separate the two.
    const Case cases[] = {
        {"shared right edge", {10, 0, 5, 5}, true},
        {"shared top edge", {2, 10, 3, 3}, true},
        {"shared corner", {-5, -5, 5, 5}, true},
        {"overlap", {5, 5, 10, 10}, true},
        {"inside", {2, 2, 1, 1}, true},
        {"around", {-1, -1, 20, 20}, true},
        {"gap right", {10.01f, 0, 5, 5}, false},
        {"gap left", {-5.01f, 0, 5, 5}, false},
        {"gap above", {0, 10.01f, 5, 5}, false},
        {"gap below", {0, -5.01f, 5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects) << c.name;
        // Asked both ways round, since the answer must not depend on which rectangle is the
        // receiver.
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects) << c.name;
    }
}

TEST(RectTest, EqualsWithinFloatEpsilon)
{
    const Rect r(1, 2, 3, 4);
    EXPECT_TRUE(r.equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(r.equals(Rect(1, 2 + 1e-7f, 3, 4)));
    EXPECT_FALSE(r.equals(Rect(1.001f, 2, 3, 4)));
    EXPECT_FALSE(r.equals(Rect(1, 2, 3, 4.001f)));
    EXPECT_TRUE(Rect::ZERO.equals(Rect()));

    Rect set;
    set.setRect(5, 6, 7, 8);
    EXPECT_TRUE(set.equals(Rect(5, 6, 7, 8)));
}

TEST(AffineTransformTest, PointApplyUsesDoublePrecision)
{
    // For (1, 2), x is 2*1 + 3*2 + 5 = 13 and y is 1*1 + 4*2 + 6 = 15.
    const AffineTransform t = {2, 1, 3, 4, 5, 6};
    const Vec2 p = apply(t, 1, 2);
    EXPECT_EQ(p.x, 13.0f);
    EXPECT_EQ(p.y, 15.0f);

    // 1e8 + 1 - 1e8 is 0 in float arithmetic but 1 in double.
    const AffineTransform cancel = {1, 0, 1, 1, -1e8f, 0};
    EXPECT_EQ(apply(cancel, 1e8f, 1).x, 1.0f);

    Mat4 m;
    CGAffineToGL(t, m.m);
    const Vec2 q = PointApplyTransform(Vec2(1, 2), m);
    EXPECT_EQ(q.x, 13.0f);
    EXPECT_EQ(q.y, 15.0f);
}

TEST(AffineTransformTest, RectBoundingBox)
{
    struct Case
    {
        const char* name;
        AffineTransform t;
        Rect in, out;
    };
    // The result is the upright box around the transformed corners. Mirror and move maps x 1..3
    // through 10 - x to 7..9 and y 1..4 through 2y + 1 to 3..9, giving origin (7, 3) and size 2 by
    // 6. A mirrored rectangle thus still has a positive size.
    const Case cases[] = {
        {"identity", AffineTransform::IDENTITY, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"quarter turn", {0, 1, -1, 0, 0, 0}, {0, 0, 2, 1}, {-1, 0, 1, 2}},
        {"mirror and move", {-1, 0, 0, 2, 10, 1}, {1, 1, 2, 3}, {7, 3, 2, 6}},
        {"shear", {1, 0, 1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = RectApplyAffineTransform(c.in, c.t);
        EXPECT_TRUE(r.equals(c.out)) << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
        Mat4 m;
        CGAffineToGL(c.t, m.m);
        const Rect viaMatrix = RectApplyTransform(c.in, m);
        EXPECT_TRUE(viaMatrix.equals(c.out));
    }
}

TEST(AffineTransformTest, TranslateRotateConcatInvert)
{
    const AffineTransform t = {2, 1, 3, 4, 5, 6};

    // Translate and rotate act before t.
    const AffineTransform moved = AffineTransformTranslate(t, 1, -2);
    const Vec2 viaMoved = apply(moved, 3, 4);
    // The shift is added to the point before t sees it: both sides are t applied to (4, 2), which
    // is (19, 18).
    const Vec2 viaT = apply(t, 3 + 1, 4 - 2);
    EXPECT_FLOAT_EQ(viaMoved.x, viaT.x);
    EXPECT_FLOAT_EQ(viaMoved.y, viaT.y);

    const AffineTransform quarter = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    EXPECT_TRUE(sameTransform(quarter, {0, 1, -1, 0, 0, 0}));
    const AffineTransform turned = AffineTransformRotate(t, kPi / 2);
    const Vec2 a = apply(turned, 3, 4);
    // A quarter turn takes (x, y) to (-y, x), so (3, 4) reaches t as (-4, 3).
    const Vec2 b = apply(t, -4, 3);
    // Needs a tolerance because sine and cosine of a float near pi / 2 aren't exactly 1 and 0.
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);

    // Concat applies its first argument first.
    const AffineTransform shift = {1, 0, 0, 1, 1, 0};
    const AffineTransform twice = {2, 0, 0, 2, 0, 0};
    // Shift then double gives (0 + 1) * 2 = 2; the other order gives 0 * 2 + 1 = 1.
    EXPECT_EQ(apply(AffineTransformConcat(shift, twice), 0, 0).x, 2.0f);
    EXPECT_EQ(apply(AffineTransformConcat(twice, shift), 0, 0).x, 1.0f);
    const AffineTransform both = AffineTransformConcat(t, moved);
    const Vec2 composed = apply(both, 1, 1);
    const Vec2 stepwise = __KTPointApplyAffineTransform(apply(t, 1, 1), moved);
    EXPECT_FLOAT_EQ(composed.x, stepwise.x);
    EXPECT_FLOAT_EQ(composed.y, stepwise.y);

    EXPECT_TRUE(sameTransform(AffineTransformInvert(AffineTransform::IDENTITY), AffineTransform::IDENTITY));
    const AffineTransform inv = AffineTransformInvert(t);
    // Looser than the default because the determinant is 2*4 - 1*3 = 5, and fifths have no exact
    // float value. Both orders are tried, as an inverse must cancel from either side.
    EXPECT_TRUE(sameTransform(AffineTransformConcat(t, inv), AffineTransform::IDENTITY, 1e-5f));
    EXPECT_TRUE(sameTransform(AffineTransformConcat(inv, t), AffineTransform::IDENTITY, 1e-5f));

    // No guard against a singular transform: the result is not finite.
    const AffineTransform singular = AffineTransformInvert({1, 2, 2, 4, 0, 0});
    // The determinant is 1*4 - 2*2 = 0. A caller that may hold a flattened transform has to check
    // for that itself.
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_FALSE(std::isfinite(singular.d));
}

TEST(AffineTransformTest, MatrixConversions)
{
    const AffineTransform t = {2, 1, 3, 4, 5, 6};
    float m[16];
    // Filled with a value that isn't expected anywhere, so an element the conversion fails to
    // write shows up, including the constant zeros and ones.
    for (float& f : m)
        f = 99.0f;
    CGAffineToGL(t, m);
    // Column by column: a and b, then c and d, with the translation at indices 12 and 13.
    const float expected[16] = {2, 1, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;

    AffineTransform back = {};
    GLToCGAffine(m, &back);
    // Zero tolerance, because the round trip only has to move these values, not compute with them.
    EXPECT_TRUE(sameTransform(back, t, 0.0f));

    // TransformConcat(m1, m2) is m1 × m2: m2 acts first.
    Mat4 translation, scale;
    Mat4::createTranslation(1, 0, 0, &translation);
    scale.m[0] = 2;
    const Mat4 product = TransformConcat(translation, scale);
    // Scale first gives 1 * 2 + 1 = 3; the opposite order would give (1 + 1) * 2 = 4.
    EXPECT_EQ(PointApplyTransform(Vec2(1, 0), product).x, 3.0f);
}
