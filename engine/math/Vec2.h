#pragma once

namespace kite {

// A 2D point or direction of 32-bit floats.
class Vec2
{
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    float length() const;
    float distance(const Vec2& other) const;

    // Scales to unit length; vectors of length 1 or shorter than 2e-37 stay as they are.
    void normalize();
    Vec2 getNormalized() const;

    // Component-wise comparison within FLT_EPSILON.
    bool equals(const Vec2& other) const;

    // This point rotated by angle radians about pivot.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Whether the infinite lines AB and CD cross. s and t, when given, receive the crossing's
    // parameters along AB and CD; they are left alone when the lines are parallel or degenerate.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* s = nullptr,
                                float* t = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_TOP_LEFT;
};

inline Vec2 operator*(float s, const Vec2& v)
{
    return v * s;
}

} // namespace kite
