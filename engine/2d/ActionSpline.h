#pragma once

#include "2d/Action.h"
#include "math/Vec2.h"

namespace kite {

class Node;
class PointArray;

// Moves the target along a cardinal spline through absolute control points. Movement that
// other actions or code make while it runs is carried along. A single point places the node on
// it; an empty array changes nothing.
class CardinalSplineTo : public ActionInterval
{
public:
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    // Retains the new points and releases the old ones.
    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() { return _points; }
    virtual void updatePosition(const Vec2& newPos);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    PointArray* _points = nullptr;
    float _deltaT = 0.0f; // progress per segment
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff; // outside movements seen while running
};

// The same with points relative to the node's position at start.
class CardinalSplineBy : public CardinalSplineTo
{
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy() = default;

    void updatePosition(const Vec2& newPos) override;

    CardinalSplineBy* clone() const override;
    // The path back to the start.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec2 _startPosition;
};

// Cardinal splines of tension 0.5.
class CatmullRomTo : public CardinalSplineTo
{
public:
    static CatmullRomTo* create(float dt, PointArray* points);
    bool initWithDuration(float dt, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() = default;
};

class CatmullRomBy : public CardinalSplineBy
{
public:
    static CatmullRomBy* create(float dt, PointArray* points);
    bool initWithDuration(float dt, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() = default;
};

} // namespace kite
