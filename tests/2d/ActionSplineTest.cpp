/*
 * Checks the cardinal spline and Catmull-Rom actions by calling startWithTarget, then update with
 * a progress from 0 to 1, and comparing the node's position with ktCardinalSplineAt or with points
 * worked out by hand. Progress is divided evenly over the segments, so n points give each segment
 * 1/(n-1) of it, whatever its length. Absolute, relative, reversed and cloned paths come first,
 * then arrays of one point or none, with the empty ones run through an ActionManager.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/ActionSpline.h"
#include "2d/Node.h"
#include "2d/PointArray.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

PointArray* points(std::initializer_list<Vec2> list)
{
    PointArray* array = PointArray::create(0);
    for (const Vec2& p : list)
        array->addControlPoint(p);
    return array;
}

// The caller picks the four control points by index, so where a neighbour is missing at an end of
// the path it repeats an index, as in 0, 0, 1, 2 for the first segment. t is the progress within
// that one segment, not along the whole path.
Vec2 splineAt(PointArray* array, ssize_t a, ssize_t b, ssize_t c, ssize_t d, float tension, float t)
{
    Vec2 p0 = array->getControlPointAtIndex(a);
    Vec2 p1 = array->getControlPointAtIndex(b);
    Vec2 p2 = array->getControlPointAtIndex(c);
    Vec2 p3 = array->getControlPointAtIndex(d);
    return ktCardinalSplineAt(p0, p1, p2, p3, tension, t);
}

// A failure is reported at these lines and not at the call, so what has to tell which step went
// wrong.
void expectAt(const Node* node, const Vec2& expected, const char* what)
{
    EXPECT_NEAR(node->getPositionX(), expected.x, 1e-3f) << what;
    EXPECT_NEAR(node->getPositionY(), expected.y, 1e-3f) << what;
}

class ActionSplineTest : public ::testing::Test
{
protected:
    void SetUp() override { node = Node::create(); }
    // The pool gives up its references here, so autoreleased objects must not be used after the
    // test unless something retained them.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    Node* node = nullptr;
};

TEST_F(ActionSplineTest, PositionsFollowTheSplineFunction)
{
    PointArray* two = points({Vec2(0, 0), Vec2(100, 50)});
    auto* line = CardinalSplineTo::create(1.f, two, 0.2f);
    line->startWithTarget(node);
    line->update(0.3f);
    // One segment: the curve of (p0, p0, p1, p1).
    expectAt(node, splineAt(two, 0, 0, 1, 1, 0.2f, 0.3f), "two points at 0.3");

    // Five points make four segments of 0.25 each: 0.5 / 0.25 = 2 lands on point 2, and 0.6 / 0.25
    // = 2.4 is segment 2 at 0.4.
    PointArray* five = points({Vec2(0, 0), Vec2(10, 40), Vec2(50, 60), Vec2(80, 10), Vec2(120, 30)});
    auto* path = CardinalSplineTo::create(2.f, five, 0.5f);
    path->startWithTarget(node);
    path->update(0.5f);
    expectAt(node, Vec2(50, 60), "five points at 0.5 is on point 2");
    path->update(0.6f); // segment 2 at 0.4
    expectAt(node, splineAt(five, 1, 2, 3, 4, 0.5f, 0.4f), "five points at 0.6");
    path->update(0.1f); // segment 0 at 0.4, the first point repeated before it
    expectAt(node, splineAt(five, 0, 0, 1, 2, 0.5f, 0.4f), "five points at 0.1");
    path->update(1.f);
    expectAt(node, Vec2(120, 30), "the end is the last point");

    // Catmull-Rom is the cardinal spline of tension 0.5.
    Node* other = Node::create();
    auto* catmull = CatmullRomTo::create(2.f, five);
    // A node of its own keeps the two actions from taking each other's writes for outside moves.
    catmull->startWithTarget(other);
    for (float t : {0.1f, 0.37f, 0.8f}) {
        catmull->update(t);
        path->update(t);
        expectAt(other, node->getPosition(), "catmull-rom");
    }
}

// The shift is added only in an update that finds the node moved since the last one, so the final
// step expects the bare curve again.
TEST_F(ActionSplineTest, OutsideMovesAreCarriedAlong)
{
    PointArray* array = points({Vec2(0, 0), Vec2(100, 0), Vec2(200, 0)});
    // Three points make two segments of 0.5 each, so the updates at 0.2, 0.3 and 0.4 are the first
    // segment at 0.4, 0.6 and 0.8.
    auto* spline = CardinalSplineTo::create(1.f, array, 0.f);
    spline->startWithTarget(node);
    spline->update(0.1f);
    node->setPosition(node->getPosition() + Vec2(5, 0)); // another action's move
    spline->update(0.2f);
    expectAt(node, splineAt(array, 0, 0, 1, 2, 0.f, 0.4f) + Vec2(5, 0), "shifted by the move");
    node->setPosition(node->getPosition() + Vec2(0, 3));
    spline->update(0.3f);
    expectAt(node, splineAt(array, 0, 0, 1, 2, 0.f, 0.6f) + Vec2(5, 3), "shifted by every move so far");
    spline->update(0.4f); // no move since: written as computed
    expectAt(node, splineAt(array, 0, 0, 1, 2, 0.f, 0.8f), "no move, no shift");
}

TEST_F(ActionSplineTest, RelativePathsAndTheirReverse)
{
    // Far from the origin, so that a path wrongly taken as absolute would show: the middle point
    // is (1000, 500) + (10, 0).
    node->setPosition(1000.f, 500.f);
    PointArray* path = points({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)});
    auto* by = CardinalSplineBy::create(1.f, path, 0.5f);
    by->startWithTarget(node);
    by->update(0.5f);
    expectAt(node, Vec2(1010, 500), "middle point, relative");
    by->update(1.f);
    expectAt(node, Vec2(1010, 510), "last point, relative");

    // Both elements of a braced list in a range-for must have the same type, hence the casts to
    // the common base.
    for (CardinalSplineTo* back : {static_cast<CardinalSplineTo*>(by->reverse()),
                                   static_cast<CardinalSplineTo*>(CatmullRomBy::create(1.f, path)->reverse())}) {
        PointArray* reversed = back->getPoints();
        ASSERT_EQ(reversed->count(), 3);
        // The points in reverse order, each minus the old last point (10, 10): for example (10, 0)
        // becomes (0, -10). The reversed path thus starts at zero offset again.
        const Vec2 expected[] = {Vec2(0, 0), Vec2(0, -10), Vec2(-10, -10)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(reversed->getControlPointAtIndex(i).x, expected[i].x) << i;
            EXPECT_FLOAT_EQ(reversed->getControlPointAtIndex(i).y, expected[i].y) << i;
        }
        // The reverse is relative too, so it returns to (1000, 500) only from where the forward
        // path ended.
        node->setPosition(1010.f, 510.f);
        back->startWithTarget(node);
        back->update(1.f);
        expectAt(node, Vec2(1000, 500), "back at the start");
    }
    EXPECT_EQ(path->count(), 3); // the given points stay as they were
    EXPECT_FLOAT_EQ(path->getControlPointAtIndex(1).x, 10.f);
}

TEST_F(ActionSplineTest, ReverseAndCloneOfAbsolutePaths)
{
    PointArray* path = points({Vec2(0, 0), Vec2(30, 0), Vec2(30, 30)});
    auto* to = CardinalSplineTo::create(2.f, path, 0.3f);
    // For an absolute path only the order of the points is reversed, without subtracting anything,
    // so index 0 now holds (30, 30).
    CardinalSplineTo* back = to->reverse();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.f);
    EXPECT_FLOAT_EQ(back->getPoints()->getControlPointAtIndex(0).y, 30.f);
    CardinalSplineTo* copy = to->clone();
    // The clone must have an array of its own, or changing the points of one action would change
    // the other.
    EXPECT_NE(copy->getPoints(), path);
    EXPECT_EQ(copy->getPoints()->count(), 3);
    back->startWithTarget(node);
    back->update(1.f);
    expectAt(node, Vec2(0, 0), "reverse ends on the first point");

    auto* catmull = CatmullRomTo::create(1.f, path);
    EXPECT_NE(catmull->clone()->getPoints(), path);
    EXPECT_FLOAT_EQ(catmull->reverse()->getPoints()->getControlPointAtIndex(2).x, 0.f);
}

TEST_F(ActionSplineTest, OnePointOrNone)
{
    // One point places the node on it, at any time, without dividing by zero.
    node->setPosition(7.f, 7.f);
    auto* single = CardinalSplineTo::create(1.f, points({Vec2(40, 20)}), 0.5f);
    single->startWithTarget(node);
    for (float t : {0.f, 0.5f, 1.f}) {
        single->update(t);
        expectAt(node, Vec2(40, 20), "single point");
    }
    node->setPosition(100.f, 100.f);
    auto* singleBy = CatmullRomBy::create(1.f, points({Vec2(4, 2)}));
    singleBy->startWithTarget(node);
    singleBy->update(0.5f);
    expectAt(node, Vec2(104, 102), "single relative point");

    // An empty array changes nothing.
    node->setPosition(7.f, 7.f);
    ActionManager* manager = new ActionManager();
    // The 100 given to create adds no points, so this array is as empty as the one made with 0.
    manager->addAction(CardinalSplineTo::create(1.f, PointArray::create(100), 0.5f), node, false);
    manager->addAction(CatmullRomBy::create(1.f, PointArray::create(0)), node, false);
    // The first step is progress 0 and the two halves complete the second, so both actions end and
    // leave the manager.
    for (float dt : {0.f, 0.5f, 0.5f})
        manager->update(dt);
    expectAt(node, Vec2(7, 7), "empty");
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(CatmullRomBy::create(1.f, PointArray::create(0))->reverse()->getPoints()->count(), 0);
    manager->release();
}

} // namespace
