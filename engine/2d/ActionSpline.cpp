/*
 * Moves a node along a cardinal spline through a list of control points, given either as absolute
 * positions or as offsets from where the node stands at start. startWithTarget must run before
 * update, since it derives the time share of one segment and records the node's position. Each
 * update picks a segment, evaluates the curve there and passes the result to updatePosition, where
 * the relative form adds its start position. The Catmull-Rom actions are the same splines with a
 * fixed tension.
 */
#include "2d/ActionSpline.h"

#include <new>

#include "2d/ActionMaking.h"
#include "2d/Node.h"
#include "2d/PointArray.h"

namespace kite {

namespace {

// A relative path turned around: the points, as offsets from the start, that lead back.
PointArray* reversedRelativePath(const PointArray* points)
{
    // Works on a clone because the steps below overwrite points in place, and the action being
    // reversed still needs its own.
    PointArray* copy = points->clone();
    const ssize_t count = copy->count();
    if (count == 0)
        return copy;

    // Absolute points to differences.
    Vec2 p = copy->getControlPointAtIndex(0);
    // p keeps the point as it was before being overwritten, since each difference needs the
    // original predecessor. (0,0), (10,0), (10,5) becomes (0,0), (10,0), (0,5).
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = copy->getControlPointAtIndex(i);
        Vec2 diff = current - p;
        copy->replaceControlPoint(diff, i);
        p = current;
    }

    // Reversing puts the first point last, so it is moved back to the front, negated. The loop
    // then sums the negated differences: the example ends as (0,0), (0,-5), (-10,-5), which leads
    // from the old end back to the old start.
    PointArray* reversed = copy->reverse();
    p = reversed->getControlPointAtIndex(reversed->count() - 1);
    reversed->removeControlPointAtIndex(reversed->count() - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = -reversed->getControlPointAtIndex(i);
        Vec2 absolute = current + p;
        reversed->replaceControlPoint(absolute, i);
        p = absolute;
    }
    return reversed;
}

} // namespace

// ---- CardinalSplineTo ---------------------------------------------------------

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return detail::initAutoreleased(new (std::nothrow) CardinalSplineTo(), [&](CardinalSplineTo* a) {
        return a->initWithDuration(duration, points, tension);
    });
}

CardinalSplineTo::~CardinalSplineTo()
{
    // The pointer is still unset when init failed before reaching the assignment.
    if (_points)
        _points->release();
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _tension = tension;
    ktRetainAssign(_points, points);
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    // Needs a point array: clone and reverse use it unchecked, while startWithTarget and update
    // accept a null one.
    return create(_duration, _points->clone(), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return create(_duration, _points->reverse(), _tension);
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Five points make four segments, so _deltaT is 0.25.
    const ssize_t segments = _points ? _points->count() - 1 : 0;
    // With fewer than two points every segment is the one point: no division by zero.
    _deltaT = segments > 0 ? 1.0f / static_cast<float>(segments) : 1.0f;
    _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time)
{
    if (!_target || !_points || _points->count() == 0)
        return;
    ssize_t p = 0;
    float lt = 0.0f;
    // The end is handled apart so that rounding in the division can't miss the last point.
    if (time == 1.0f) {
        p = _points->count() - 1;
        lt = 1.0f;
    } else {
        // With _deltaT 0.25, time 0.6 gives segment 2 and lt = (0.6 - 0.5) / 0.25 = 0.4.
        p = static_cast<ssize_t>(time / _deltaT);
        lt = (time - _deltaT * static_cast<float>(p)) / _deltaT;
    }

    // The neighbours run past both ends of the array: p - 1 is -1 on the first segment, and p + 2
    // is count + 1 at time 1. The lookup has to accept such indices.
    Vec2 pp0 = _points->getControlPointAtIndex(p - 1);
    Vec2 pp1 = _points->getControlPointAtIndex(p);
    Vec2 pp2 = _points->getControlPointAtIndex(p + 1);
    Vec2 pp3 = _points->getControlPointAtIndex(p + 2);
    Vec2 newPos = ktCardinalSplineAt(pp0, pp1, pp2, pp3, _tension, lt);

    // Nonzero when something else moved the node since this action last wrote its position.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        _accumulatedDiff = _accumulatedDiff + diff;
        newPos = newPos + _accumulatedDiff;
    }
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos)
{
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

// ---- CardinalSplineBy ---------------------------------------------------------

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    return detail::initAutoreleased(new (std::nothrow) CardinalSplineBy(), [&](CardinalSplineBy* a) {
        return a->initWithDuration(duration, points, tension);
    });
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return create(_duration, _points->clone(), _tension);
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return create(_duration, reversedRelativePath(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPos)
{
    // The spline yields an offset here. _previousPosition must hold the final node position, not
    // that offset, because update compares it with getPosition.
    const Vec2 p = newPos + _startPosition;
    _target->setPosition(p);
    _previousPosition = p;
}

// ---- CatmullRomTo / CatmullRomBy ----------------------------------------------

CatmullRomTo* CatmullRomTo::create(float dt, PointArray* points)
{
    return detail::initAutoreleased(new (std::nothrow) CatmullRomTo(),
                                    [&](CatmullRomTo* a) { return a->initWithDuration(dt, points); });
}

bool CatmullRomTo::initWithDuration(float dt, PointArray* points)
{
    // With the tension fixed here, clone and reverse have none to pass on.
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return create(_duration, _points->reverse());
}

CatmullRomBy* CatmullRomBy::create(float dt, PointArray* points)
{
    return detail::initAutoreleased(new (std::nothrow) CatmullRomBy(),
                                    [&](CatmullRomBy* a) { return a->initWithDuration(dt, points); });
}

bool CatmullRomBy::initWithDuration(float dt, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    return create(_duration, reversedRelativePath(_points));
}

} // namespace kite
