#pragma once

#include "math/Plane.h"

namespace kite {

class AABB;
class Mat4;

// The six planes of a camera's view volume, for culling boxes.
class Frustum
{
public:
    Frustum() = default;

    // Builds the planes from a camera's view-projection matrix; gives true.
    bool initFrustum(const Mat4& viewProjection);

    // Whether the box lies wholly outside. Nothing is outside before initFrustum.
    bool isOutOfFrustum(const AABB& aabb) const;

    // Whether the near and far planes take part in the test (they do by default).
    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }

protected:
    // left, right, bottom, top, near, far
    Plane _planes[6];
    bool _clipZ = true;
    bool _initialized = false;
};

} // namespace kite
