#pragma once

namespace kite {

class Mat4;

// A rotation as a unit quaternion (x, y, z, w).
class Quaternion
{
public:
    float x;
    float y;
    float z;
    float w;

    // The identity rotation.
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}

    // The rotation part of m, as Mat4::getRotation gives it.
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
};

} // namespace kite
