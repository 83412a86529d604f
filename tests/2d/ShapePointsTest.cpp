/*
 * Checks the functions that turn circles, curves and splines into arrays of points. A curve of n
 * segments has n + 1 points, from index 0 to n, and input that describes no shape gives null
 * instead of an array. The array carries no length, so the tests index only what the segment count
 * promises.
 */
#include <gtest/gtest.h>

#include "2d/PointArray.h"
#include "2d/ShapePoints.h"
#include "base/AutoreleasePool.h"
#include "math/Vec2.h"

using namespace kite;

namespace {

// The points come from float trigonometry and polynomials, so exact comparison would fail on
// rounding.
void expectNear(const Vec2& actual, const Vec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

TEST(ShapePointsTest, CircleGivesTheClosedRimThenTheCentre)
{
    // Four segments give quarter turns and six points: four on the rim, the first one repeated to
    // close it, then the centre. The first x is 10 + 5 * 2 = 20.
    auto points = circlePoints(Vec2(10, 20), 5, 0, 4, 2, 1);
    ASSERT_NE(points, nullptr);
    expectNear(points[0], Vec2(20, 20)); // scaleX stretches the rim sideways
    expectNear(points[1], Vec2(10, 25));
    expectNear(points[2], Vec2(0, 20));
    expectNear(points[3], Vec2(10, 15));
    expectNear(points[4], points[0]);
    expectNear(points[5], Vec2(10, 20));
}

TEST(ShapePointsTest, CurvesRunFromTheirOriginToTheirDestination)
{
    auto quad = quadBezierPoints(Vec2(0, 0), Vec2(10, 20), Vec2(20, 0), 4);
    ASSERT_NE(quad, nullptr);
    expectNear(quad[0], Vec2(0, 0));
    expectNear(quad[2], Vec2(10, 10)); // halfway: a quarter each end, half the control
    expectNear(quad[4], Vec2(20, 0));

    auto cubic = cubicBezierPoints(Vec2(0, 0), Vec2(0, 8), Vec2(8, 8), Vec2(8, 0), 2);
    ASSERT_NE(cubic, nullptr);
    expectNear(cubic[0], Vec2(0, 0));
    // Halfway the weights are 1/8, 3/8, 3/8, 1/8, so x = 3 + 1 = 4 and y = 3 + 3 = 6.
    expectNear(cubic[1], Vec2(4, 6));
    expectNear(cubic[2], Vec2(8, 0));

    PointArray* controls = PointArray::create(0);
    controls->addControlPoint(Vec2(0, 0));
    controls->addControlPoint(Vec2(10, 5));
    controls->addControlPoint(Vec2(20, 0));
    auto spline = cardinalSplinePoints(controls, 0.5f, 6);
    ASSERT_NE(spline, nullptr);
    expectNear(spline[0], Vec2(0, 0));
    expectNear(spline[6], Vec2(20, 0));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ShapePointsTest, NothingWithoutSegmentsOrControlPoints)
{
    EXPECT_EQ(circlePoints(Vec2(0, 0), 5, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(quadBezierPoints(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 0), nullptr);
    EXPECT_EQ(cubicBezierPoints(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 0), nullptr);
    EXPECT_EQ(cardinalSplinePoints(nullptr, 0.5f, 4), nullptr);
    PointArray* empty = PointArray::create(0);
    EXPECT_EQ(cardinalSplinePoints(empty, 0.5f, 4), nullptr);
    // With a control point present, only the zero segment count can be the cause of the null.
    empty->addControlPoint(Vec2(1, 1));
    EXPECT_EQ(cardinalSplinePoints(empty, 0.5f, 0), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
