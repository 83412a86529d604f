#pragma once

#include "math/Vec3.h"

namespace kite {

// An axis-aligned box given by its two extreme corners.
class AABB
{
public:
    Vec3 _min;
    Vec3 _max;

    constexpr AABB() = default;
    constexpr AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}
};

} // namespace kite
