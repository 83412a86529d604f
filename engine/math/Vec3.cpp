/*
 * Computes the length, cross product, normalization and difference of 3D vectors; the in-place
 * cross product runs through the static one.
 */
#include "math/Vec3.h"

#include <cmath>

#include "math/MathUtil.h"

namespace kite {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);

float Vec3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void Vec3::cross(const Vec3& v)
{
    cross(*this, v, this);
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst)
{
    // Both operands are copied out before dst is written, which is what lets dst alias one of
    // them.
    float in1[3] = {a.x, a.y, a.z};
    float in2[3] = {b.x, b.y, b.z};
    float out[3];
    MathUtil::crossVec3(in1, in2, out);
    dst->x = out[0];
    dst->y = out[1];
    dst->z = out[2];
}

void Vec3::normalize()
{
    // n is first the squared length: (3, 0, 4) gives 25, then 5, then the factor 0.2.
    float n = x * x + y * y + z * z;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < 2e-37f)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst)
{
    dst->x = a.x - b.x;
    dst->y = a.y - b.y;
    dst->z = a.z - b.z;
}

} // namespace kite
