/*
 * Provides the vector constants, lengths, rotation about a pivot and the crossing of two lines.
 */
#include "math/Vec2.h"

#include <cfloat>
#include <cmath>

namespace kite {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

float Vec2::distance(const Vec2& other) const
{
    return (*this - other).length();
}

void Vec2::normalize()
{
    float n = x * x + y * y;
    // A vector already of unit length skips the root and the rounding of a rescale.
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // Too short to have a usable direction; left as it is rather than divided by nearly zero.
    if (n < 2e-37f)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& other) const
{
    return std::fabs(x - other.x) < FLT_EPSILON && std::fabs(y - other.y) < FLT_EPSILON;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec2 d = *this - pivot;
    return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* s, float* t)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;

    // Zero when the two directions are parallel, which includes lines that coincide.
    const float denominator = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denominator == 0.0f)
        return false;

    // The crossing is A + s·(B - A) = C + t·(D - C). True is returned for crossings beyond the end
    // points too; the segments themselves meet when both values lie in 0..1.
    if (s)
        *s = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denominator;
    if (t)
        *t = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denominator;
    return true;
}

} // namespace kite
