#pragma once

#include <memory>

namespace kite {

class PointArray;
class Vec2;

// Point lists of the curved shapes, shared by the drawing node and the immediate drawing
// functions. Each gives null when segments is 0 or the memory cannot be had; the callers refuse
// more than kMaxCurveSegments before asking.

// The most segments a curve is drawn with. A circle as wide as the largest texture (16384 pixels)
// has about 51,500 pixels of rim, so more draw nothing finer; each segment costs a drawing node
// some 70 bytes, and a count near the int range would ask for gigabytes.
constexpr unsigned int kMaxCurveSegments = 65536;

// Rim points 0 .. segments, then the centre: segments + 2 points.
std::unique_ptr<Vec2[]> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                                     float scaleY);
// segments + 1 points from origin to destination.
std::unique_ptr<Vec2[]> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                         unsigned int segments);
std::unique_ptr<Vec2[]> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                          const Vec2& destination, unsigned int segments);
// segments + 1 points along the whole spline; null too for a missing or empty array.
std::unique_ptr<Vec2[]> cardinalSplinePoints(PointArray* config, float tension, unsigned int segments);

} // namespace kite
