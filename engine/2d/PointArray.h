#pragma once

#include <sys/types.h>

#include <vector>

#include "base/Clonable.h"
#include "base/Ref.h"
#include "math/Vec2.h"

namespace kite {

// Control points of a spline, each point allocated on its own. Shared by the spline actions and
// the spline drawing functions, which only read it. Main thread only.
class PointArray : public Ref, public Clonable
{
public:
    // The capacity is a hint that is not used.
    static PointArray* create(ssize_t capacity);

    PointArray();
    ~PointArray() override;

    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(Vec2 controlPoint);
    // Before position index; an index outside [0, count] changes nothing.
    void insertControlPoint(Vec2& controlPoint, ssize_t index);
    // The point at index clamped into [0, count - 1]; (0, 0) for an empty array.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    // Indices outside [0, count - 1] change nothing.
    void replaceControlPoint(Vec2& controlPoint, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);
    ssize_t count() const;

    // Frees the current points and takes ownership of the list and the points in it.
    void setControlPoints(std::vector<Vec2*>* controlPoints);

    // New autoreleased arrays of copies: in order, and in reverse order.
    PointArray* clone() const override;
    PointArray* reverse() const;

private:
    void freePoints();

    std::vector<Vec2*>* _controlPoints;
};

// The point at t in [0, 1] of the cardinal spline segment from p1 to p2 (p0 and p3 are its
// neighbours); tension 0.5 gives a Catmull-Rom curve.
Vec2 ktCardinalSplineAt(Vec2& p0, Vec2& p1, Vec2& p2, Vec2& p3, float tension, float t);

} // namespace kite
