#include "math/Frustum.h"

#include "math/AABB.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

namespace kite {

bool Frustum::initFrustum(const Mat4& viewProjection)
{
    _initialized = true;

    const float* m = viewProjection.m;
    auto row = [m](int i) { return Vec4(m[i], m[4 + i], m[8 + i], m[12 + i]); };
    const Vec4 r0 = row(0);
    const Vec4 r1 = row(1);
    const Vec4 r2 = row(2);
    const Vec4 r3 = row(3);
    const Vec4 combinations[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};

    // Normals point out of the volume, so inside points are behind every plane.
    for (int i = 0; i < 6; ++i) {
        const Vec4& c = combinations[i];
        _planes[i].initPlane(Vec3(-c.x, -c.y, -c.z), c.w);
    }
    return true;
}

bool Frustum::isOutOfFrustum(const AABB& aabb) const
{
    if (!_initialized)
        return false;

    const int planeCount = _clipZ ? 6 : 4;
    for (int i = 0; i < planeCount; ++i) {
        // The corner furthest against the normal: if even that one is in front, all are.
        const Vec3& normal = _planes[i].getNormal();
        const Vec3 corner(normal.x < 0.0f ? aabb._max.x : aabb._min.x, normal.y < 0.0f ? aabb._max.y : aabb._min.y,
                          normal.z < 0.0f ? aabb._max.z : aabb._min.z);
        if (_planes[i].getSide(corner) == PointSide::FRONT_PLANE)
            return true;
    }
    return false;
}

} // namespace kite
