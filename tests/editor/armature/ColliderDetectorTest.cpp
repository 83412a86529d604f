/*
 * Puts contour vertices through a matrix and checks the results against numbers worked by hand. A
 * detector makes a body for each contour added, and setActive decides whether updateTransform
 * rewrites the bodies' calculated vertices or leaves the last ones standing. The final test counts
 * references on a contour to show that a body holds it and that both init and the end of the
 * detector let it go.
 */
#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "editor/armature/ColliderDetector.h"
#include "editor/armature/ArmatureTestSupport.h"

using namespace studio;
using kite::Vec2;

namespace {

class ColliderDetectorTest : public ::testing::Test
{
protected:
    ContourData* square()
    {
        ContourData* contour = ContourData::create();
        // The corners lie on the axes, 10 from the origin, so a placed vertex shows which axis
        // moved it.
        for (const Vec2& vertex : {Vec2(10, 0), Vec2(0, 10), Vec2(-10, 0), Vec2(0, -10)})
            contour->addVertex(vertex);
        return contour;
    }

    static kite::Mat4 translation(float x, float y)
    {
        kite::Mat4 matrix = kite::Mat4::IDENTITY;
        // Elements 12 and 13 hold the translation, so the rotation and scale part stays in
        // elements 0, 1, 4 and 5.
        matrix.m[12] = x;
        matrix.m[13] = y;
        return matrix;
    }

    kite::AutoreleasePool pool{"ColliderDetectorTest"};
};

} // namespace

TEST_F(ColliderDetectorTest, BodiesStartAtTheOriginAndFollowOnlyWhileActive)
{
    ColliderDetector* detector = ColliderDetector::create();
    ContourData* contour = square();
    kite::Vector<ContourData*> contours;
    contours.pushBack(contour);
    contours.pushBack(ContourData::create()); // no vertices: skipped by updates
    detector->addContourDataList(contours);
    ASSERT_EQ(detector->getColliderBodyList().size(), 2);
    ColliderBody* body = detector->getColliderBodyList().at(0);
    EXPECT_EQ(body->getContourData(), contour);
    ASSERT_EQ(body->getCalculatedVertexList().size(), 4u);
    for (const Vec2& vertex : body->getCalculatedVertexList())
        EXPECT_POINT(vertex, 0.0f, 0.0f);
    EXPECT_FALSE(detector->getActive());

    // Inactive: nothing is placed.
    kite::Mat4 moved = translation(100, 50);
    detector->updateTransform(moved);
    EXPECT_POINT(body->getCalculatedVertexList()[0], 0.0f, 0.0f);

    detector->setActive(true);
    detector->updateTransform(moved);
    // Vertex 0 is (10, 0) and vertex 3 is (0, -10); moved by (100, 50) they become (110, 50) and
    // (100, 40).
    EXPECT_POINT(body->getCalculatedVertexList()[0], 110.0f, 50.0f);
    EXPECT_POINT(body->getCalculatedVertexList()[3], 100.0f, 40.0f);
    EXPECT_TRUE(detector->getColliderBodyList().at(1)->getCalculatedVertexList().empty());

    // Deactivated, it keeps the last placement however the bone moves.
    detector->setActive(false);
    kite::Mat4 elsewhere = translation(-7, 3);
    detector->updateTransform(elsewhere);
    EXPECT_POINT(body->getCalculatedVertexList()[0], 110.0f, 50.0f);
}

TEST_F(ColliderDetectorTest, VerticesGoThroughTheWholeMatrix)
{
    ColliderDetector* detector = ColliderDetector::create(nullptr);
    detector->addContourData(square());
    detector->setActive(true);
    // A quarter turn, scaled by two, then moved.
    kite::Mat4 matrix = translation(5, 6);
    // The x axis now maps to (0, 2) and the y axis to (-2, 0). So (10, 0) becomes (0, 20) and
    // lands on (5, 26), while (0, 10) becomes (-20, 0) and lands on (-15, 6).
    matrix.m[0] = 0;
    matrix.m[1] = 2;
    matrix.m[4] = -2;
    matrix.m[5] = 0;
    detector->updateTransform(matrix);
    const std::vector<Vec2>& placed = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    EXPECT_POINT(placed[0], 5.0f, 26.0f);
    EXPECT_POINT(placed[1], -15.0f, 6.0f);
}

TEST_F(ColliderDetectorTest, BodiesHoldTheirContours)
{
    ContourData* contour = square();
    contour->retain();
    const unsigned int before = contour->getReferenceCount();
    {
        // The detector goes into this inner pool and dies with it, while the contour belongs to
        // the outer pool and is also retained above, so its count can still be read afterwards.
        kite::AutoreleasePool inner("detector");
        ColliderDetector* detector = ColliderDetector::create();
        detector->addContourData(contour);
        EXPECT_EQ(contour->getReferenceCount(), before + 1);
        // init empties the list and lets the contour go.
        detector->addContourData(contour);
        detector->init();
        EXPECT_TRUE(detector->getColliderBodyList().empty());
        EXPECT_EQ(contour->getReferenceCount(), before);
        detector->addContourData(contour);
    }
    // The pool freed the detector, and with it the body.
    EXPECT_EQ(contour->getReferenceCount(), before);
    contour->release();
}
