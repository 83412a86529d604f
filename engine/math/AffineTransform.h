#pragma once

#include "math/Rect.h"
#include "math/Vec2.h"

namespace kite {

class Mat4;

// A 2D affine transform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform
{
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

// The point through t, computed in double precision.
Vec2 __KTPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The x and y of transform × (x, y, 0, 1).
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);

// The axis-aligned bounds of the rectangle's four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& anAffineTransform);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

// t with a translation applied before it.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// t with a rotation (radians) applied before it.
AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle);
// t1 first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 × m2
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// No check for a singular t: its inverse comes out non-finite.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// To and from a column-major 4×4 matrix of 16 floats.
void CGAffineToGL(const AffineTransform& t, float* m);
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace kite
