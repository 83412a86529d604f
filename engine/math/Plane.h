#pragma once

#include "math/Vec3.h"

namespace kite {

enum class PointSide
{
    IN_PLANE = 0,
    FRONT_PLANE = 1, // the side the normal points to
    BEHIND_PLANE = 2,
};

// The points p with normal·p = dist.
class Plane
{
public:
    constexpr Plane() : _normal(0.0f, 0.0f, 1.0f), _dist(0.0f) {}

    // Divides both by the length of normal, leaving a unit normal. A zero normal gives non-finite
    // values.
    void initPlane(const Vec3& normal, float dist);

    PointSide getSide(const Vec3& point) const;

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }

protected:
    Vec3 _normal;
    float _dist;
};

} // namespace kite
