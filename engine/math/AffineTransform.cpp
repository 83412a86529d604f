/*
 * Applies, combines and inverts 2D transforms of six floats, and maps points and rectangles
 * through a Mat4 as well. Both rectangle functions send the four corners through the matching
 * point function and hand the results to boundsOfCorners. Results come back by value, except in
 * the two matrix converters, which write through the pointer they are given.
 */
#include "math/AffineTransform.h"

#include <algorithm>
#include <cmath>

#include "math/Mat4.h"
#include "math/Vec3.h"

namespace kite {

const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

Vec2 __KTPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    // Widened so that the products and sums run in double and each coordinate is rounded to float
    // once, at the end.
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    Vec3 out;
    // The w of the product is dropped without a division, so a perspective matrix gives undivided
    // coordinates.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

namespace {

// A quarter turn takes the rectangle (0, 0, 2, 1) to corners spanning x -1..0 and y 0..2, which
// gives Rect(-1, 0, 1, 2).
Rect boundsOfCorners(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3)
{
    const float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& anAffineTransform)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundsOfCorners(__KTPointApplyAffineTransform(Vec2(left, top), anAffineTransform),
                           __KTPointApplyAffineTransform(Vec2(right, top), anAffineTransform),
                           __KTPointApplyAffineTransform(Vec2(left, bottom), anAffineTransform),
                           __KTPointApplyAffineTransform(Vec2(right, bottom), anAffineTransform));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundsOfCorners(
        PointApplyTransform(Vec2(left, top), transform), PointApplyTransform(Vec2(right, top), transform),
        PointApplyTransform(Vec2(left, bottom), transform), PointApplyTransform(Vec2(right, bottom), transform));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The shift goes through the linear part: with a = 2 and tx = 10, moving by 3 in x gives 10 +
    // 2·3 = 16.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle)
{
    const float s = std::sin(anAngle);
    const float k = std::cos(anAngle);
    // tx and ty stay, since the turn is about the local origin.
    return {k * t.a + s * t.c, k * t.b + s * t.d, k * t.c - s * t.a, k * t.d - s * t.b, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2)
{
    // Unlike AffineTransformConcat, the second operand acts first on a vector.
    Mat4 result(m1);
    result.multiply(m2);
    return result;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // The offset is undone in the inverted axes: scale 2 with tx = 6 gives k = 0.25 and a new tx
    // of 0.25·(-2·6) = -3.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return {k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    // The entries for z and perspective are ignored, so only a matrix shaped like CGAffineToGL's
    // output survives the round trip.
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

} // namespace kite
