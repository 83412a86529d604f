/*
 * Samples circles, Bezier curves and cardinal splines into newly allocated point arrays that the
 * caller owns. An array carries no length, so the caller works it out from the segment count. The
 * two Bezier functions supply the formula for a point at t and curvePoints runs the loop; the
 * circle and the spline run their own.
 */
#include "2d/ShapePoints.h"

#include <cmath>
#include <new>

#include "2d/PointArray.h"
#include "math/Vec2.h"

namespace kite {

namespace {

constexpr float kTwoPi = 6.2831855f;

std::unique_ptr<Vec2[]> scratchPoints(size_t count)
{
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]());
}

// segments points of the curve at t = 0, 1/segments, ..., then its exact end point.
template <typename PointAt>
std::unique_ptr<Vec2[]> curvePoints(unsigned int segments, const Vec2& destination, PointAt pointAt)
{
    if (segments == 0)
        return nullptr;
    // Widened before adding one: in 32-bit unsigned arithmetic a count of 4294967295 would wrap to
    // 0.
    auto points = scratchPoints(static_cast<size_t>(segments) + 1);
    if (!points)
        return nullptr;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        points[i] = pointAt(t);
        t += 1.0f / segments;
    }
    // Repeated addition of 1/segments rounds, so the end is copied, not computed at a t that may
    // miss 1.
    points[segments] = destination;
    return points;
}

} // namespace

std::unique_ptr<Vec2[]> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                                     float scaleY)
{
    if (segments == 0)
        return nullptr;
    auto points = scratchPoints(static_cast<size_t>(segments) + 2);
    if (!points)
        return nullptr;
    const float step = kTwoPi / segments;
    // The extra step closes the rim: with 4 segments, points 0 to 4 go round, 4 falls on 0 up to
    // rounding, and 5 is the centre. The scales apply after the angle, which therefore moves the
    // starting point without tilting the ellipse.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float theta = step * i + angle;
        points[i] = Vec2(center.x + std::cos(theta) * radius * scaleX, center.y + std::sin(theta) * radius * scaleY);
    }
    points[segments + 1] = center;
    return points;
}

std::unique_ptr<Vec2[]> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                         unsigned int segments)
{
    return curvePoints(segments, destination, [&](float t) {
        const float u = 1 - t;
        return Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                    u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
    });
}

std::unique_ptr<Vec2[]> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                          const Vec2& destination, unsigned int segments)
{
    return curvePoints(segments, destination, [&](float t) {
        const float u = 1 - t;
        const float w0 = powf(u, 3);
        const float w1 = 3.0f * u * u * t;
        const float w2 = 3.0f * u * t * t;
        const float w3 = t * t * t;
        return Vec2(w0 * origin.x + w1 * control1.x + w2 * control2.x + w3 * destination.x,
                    w0 * origin.y + w1 * control1.y + w2 * control2.y + w3 * destination.y);
    });
}

std::unique_ptr<Vec2[]> cardinalSplinePoints(PointArray* config, float tension, unsigned int segments)
{
    // An empty array has no point to give.
    if (!config || config->count() == 0 || segments == 0)
        return nullptr;
    auto points = scratchPoints(static_cast<size_t>(segments) + 1);
    if (!points)
        return nullptr;
    const ssize_t n = config->count();
    const float deltaT = 1.0f / n;
    for (unsigned int j = 0; j <= segments; ++j) {
        float lt = static_cast<float>(j) / segments;
        ssize_t p;
        // Dividing as below would give p = n here, so the last sample is put at the end of stretch
        // n - 1.
        if (lt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            // With 4 control points and 8 segments, j = 3 gives lt = 0.375, so p = 1 and the
            // position within that stretch is 0.5.
            p = static_cast<ssize_t>(lt / deltaT);
            lt = (lt - deltaT * p) / deltaT;
        }
        // At p = 0 this asks for index -1, and at p = n - 1 for n and n + 1, so
        // getControlPointAtIndex has to take indexes outside the array.
        Vec2 pp0 = config->getControlPointAtIndex(p - 1);
        Vec2 pp1 = config->getControlPointAtIndex(p);
        Vec2 pp2 = config->getControlPointAtIndex(p + 1);
        Vec2 pp3 = config->getControlPointAtIndex(p + 2);
        points[j] = ktCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
    }
    return points;
}

} // namespace kite
