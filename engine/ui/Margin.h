/*
 * Holds four edge distances as plain floats, 0 by default, with a shared all-zero constant.
 */
#pragma once

namespace kite::ui {

// Space kept around a widget by the layout that places it.
class Margin
{
public:
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void setMargin(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const
    {
        // Compares exactly, with no tolerance for rounding.
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator==(const Margin& other) const { return equals(other); }

    float left = 0.f;
    float top = 0.f;
    float right = 0.f;
    float bottom = 0.f;

    static const Margin ZERO;
};

// Defined outside the class, where Margin is complete; inline lets several sources include it.
inline const Margin Margin::ZERO;

} // namespace kite::ui
