/*
 * Checks an editable list of control points and the spline function that blends four of them. The
 * list test runs one array through a chain of edits, so each expected value depends on the edits
 * before it. The spline test calls the free function directly, at places where the answer is known
 * without evaluating the curve.
 */
#include <gtest/gtest.h>

#include "2d/PointArray.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

TEST(PointArrayTest, IndicesClampAndEditsKeepOrder)
{
    PointArray* points = PointArray::create(0);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->count(), 0);
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 0) << "an empty array answers (0, 0)";

    points->addControlPoint(Vec2(1, 1));
    points->addControlPoint(Vec2(3, 3));
    Vec2 two(2, 2);
    points->insertControlPoint(two, 1);
    points->insertControlPoint(two, 9); // out of range: ignored
    ASSERT_EQ(points->count(), 3);
    // Reads clamp to the ends, so -4 answers index 0 and 7 answers index 2, whereas edits outside
    // the range are dropped.
    EXPECT_EQ(points->getControlPointAtIndex(-4).x, 1);
    EXPECT_EQ(points->getControlPointAtIndex(1).x, 2);
    EXPECT_EQ(points->getControlPointAtIndex(7).x, 3);

    Vec2 nine(9, 9);
    // The list goes from 1, 2, 3 to 9, 2, 3 and then to 9, 3; the removal at 5 changes nothing.
    points->replaceControlPoint(nine, 0);
    points->removeControlPointAtIndex(1);
    points->removeControlPointAtIndex(5);
    ASSERT_EQ(points->count(), 2);
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 9);
    EXPECT_EQ(points->getControlPointAtIndex(1).x, 3);

    PointArray* copy = points->clone();
    PointArray* reversed = points->reverse();
    // Removing from the source after copying is what would expose shared storage.
    points->removeControlPointAtIndex(0);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->getControlPointAtIndex(0).x, 9) << "copies do not share points";
    EXPECT_EQ(reversed->getControlPointAtIndex(0).x, 3);
    EXPECT_EQ(reversed->getControlPointAtIndex(1).x, 9);

    auto* list = new std::vector<Vec2*>{new Vec2(5, 6)};
    copy->setControlPoints(list);
    ASSERT_EQ(copy->count(), 1);
    EXPECT_EQ(copy->getControlPointAtIndex(0).y, 6);
    // Draining the pool lets go of the arrays, so none of the pointers may be used after this.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(PointArrayTest, CardinalSplineRunsFromTheSecondToTheThirdPoint)
{
    Vec2 p0(0, 0), p1(10, 0), p2(20, 10), p3(30, 10);
    // Tension shapes the path between the inner points but must not move its ends.
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(tension);
        const Vec2 start = ktCardinalSplineAt(p0, p1, p2, p3, tension, 0);
        const Vec2 end = ktCardinalSplineAt(p0, p1, p2, p3, tension, 1);
        EXPECT_FLOAT_EQ(start.x, 10);
        EXPECT_FLOAT_EQ(start.y, 0);
        EXPECT_FLOAT_EQ(end.x, 20);
        EXPECT_FLOAT_EQ(end.y, 10);
    }
    // Evenly spaced points on a line stay on it, at the matching place.
    Vec2 a(0, 0), b(1, 1), c(2, 2), d(3, 3);
    const Vec2 middle = ktCardinalSplineAt(a, b, c, d, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(middle.x, 1.5f);
    EXPECT_FLOAT_EQ(middle.y, 1.5f);
    // Tension 1 is a straight blend between p1 and p2: s = 0 leaves only the Hermite weights.
    const Vec2 tight = ktCardinalSplineAt(p0, p1, p2, p3, 1.0f, 0.5f);
    // The midpoint of (10, 0) and (20, 10) is (15, 5); p0 and p3 have no say here.
    EXPECT_FLOAT_EQ(tight.x, 15);
    EXPECT_FLOAT_EQ(tight.y, 5);
}

} // namespace
