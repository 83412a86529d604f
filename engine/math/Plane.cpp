/*
 * Keeps a plane with a unit normal and tells a point's side by the sign of its distance.
 */
#include "math/Plane.h"

namespace kite {

void Plane::initPlane(const Vec3& normal, float dist)
{
    const float length = normal.length();
    _normal = Vec3(normal.x / length, normal.y / length, normal.z / length);
    // Scaled along with the normal to keep the same plane: normal (0, 0, 2) with 6 becomes (0, 0,
    // 1) with 3.
    _dist = dist / length;
}

PointSide Plane::getSide(const Vec3& point) const
{
    const float dist = _normal.dot(point) - _dist;
    if (dist > 0.0f)
        return PointSide::FRONT_PLANE;
    if (dist < 0.0f)
        return PointSide::BEHIND_PLANE;
    return PointSide::IN_PLANE;
}

} // namespace kite
