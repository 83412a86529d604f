/*
 * Keeps spline control points as a list of separately allocated vectors, and evaluates one segment
 * of a cardinal spline. The array owns both the list and its points: adding copies the argument,
 * removing deletes the point, and freePoints destroys everything. The list pointer itself can be
 * null, and count() reports that as 0, so the index checks built on it cover the null case too.
 */
#include "2d/PointArray.h"

#include <algorithm>
#include <new>

namespace kite {

PointArray* PointArray::create(ssize_t capacity)
{
    return ktCreate(new (std::nothrow) PointArray(),
                    [&](PointArray* array) { return array->initWithCapacity(capacity); });
}

PointArray::PointArray() : _controlPoints(new (std::nothrow) std::vector<Vec2*>()) {}

PointArray::~PointArray()
{
    freePoints();
}

bool PointArray::initWithCapacity(ssize_t /*capacity*/)
{
    // The constructor cannot report a failed list allocation, so it is turned into a failed create
    // here.
    return _controlPoints != nullptr;
}

void PointArray::freePoints()
{
    if (!_controlPoints)
        return;
    for (Vec2* point : *_controlPoints)
        delete point;
    delete _controlPoints;
    _controlPoints = nullptr;
}

void PointArray::addControlPoint(Vec2 controlPoint)
{
    if (_controlPoints)
        _controlPoints->push_back(new Vec2(controlPoint));
}

void PointArray::insertControlPoint(Vec2& controlPoint, ssize_t index)
{
    // An index equal to count() is allowed and appends.
    if (!_controlPoints || index < 0 || index > count())
        return;
    _controlPoints->insert(_controlPoints->begin() + index, new Vec2(controlPoint));
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const
{
    const ssize_t n = count();
    if (n == 0)
        return Vec2::ZERO;
    // With 4 points, index 7 reads point 3 and index -2 reads point 0.
    index = std::min(n - 1, std::max(static_cast<ssize_t>(0), index));
    return *(*_controlPoints)[static_cast<size_t>(index)];
}

void PointArray::replaceControlPoint(Vec2& controlPoint, ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    *(*_controlPoints)[static_cast<size_t>(index)] = controlPoint;
}

void PointArray::removeControlPointAtIndex(ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    auto at = _controlPoints->begin() + index;
    // Erasing drops only the pointer, so the point is deleted first.
    delete *at;
    _controlPoints->erase(at);
}

ssize_t PointArray::count() const
{
    return _controlPoints ? static_cast<ssize_t>(_controlPoints->size()) : 0;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints)
{
    // Without this test the list would be freed and then kept.
    if (controlPoints == _controlPoints)
        return;
    freePoints();
    _controlPoints = controlPoints;
}

PointArray* PointArray::clone() const
{
    PointArray* copy = PointArray::create(count());
    if (!copy)
        return nullptr;
    for (ssize_t i = 0; i < count(); ++i)
        copy->addControlPoint(*(*_controlPoints)[static_cast<size_t>(i)]);
    return copy;
}

PointArray* PointArray::reverse() const
{
    PointArray* copy = PointArray::create(count());
    if (!copy)
        return nullptr;
    for (ssize_t i = count() - 1; i >= 0; --i)
        copy->addControlPoint(*(*_controlPoints)[static_cast<size_t>(i)]);
    return copy;
}

Vec2 ktCardinalSplineAt(Vec2& p0, Vec2& p1, Vec2& p2, Vec2& p3, float tension, float t)
{
    // The four weights add up to 1. At t = 0 only b1 is non-zero, giving p1; at t = 1 only b2 is,
    // giving p2. Tension 1 makes s zero, so the neighbours p0 and p3 drop out.
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float b0 = s * (2 * t2 - t3 - t);
    const float b1 = s * (t2 - t3) + (2 * t3 - 3 * t2 + 1);
    const float b2 = (3 * t2 - 2 * t3) + s * (t3 - 2 * t2 + t);
    const float b3 = s * (t3 - t2);
    return Vec2(b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y);
}

} // namespace kite
