#pragma once

namespace kite {

// A 3D point or direction of 32-bit floats.
class Vec3
{
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    float length() const;

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }

    // this = this × v
    void cross(const Vec3& v);
    // dst = a × b; dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    // Scales to unit length; vectors of length 1 or shorter than 2e-37 stay as they are.
    void normalize();

    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    static const Vec3 ZERO;
    static const Vec3 UNIT_Y;
};

inline Vec3 operator*(float s, const Vec3& v)
{
    return v * s;
}

} // namespace kite
