/*
 * Holds four floats and combines them component by component, with w treated like the rest and no
 * division by it.
 */
#pragma once

namespace kite {

// A homogeneous point or a 4-component value of 32-bit floats.
class Vec4
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    // Two points with w = 1 add up to w = 2, while their difference below has w = 0.
    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
};

inline Vec4 operator*(float s, const Vec4& v)
{
    return v * s;
}

} // namespace kite
