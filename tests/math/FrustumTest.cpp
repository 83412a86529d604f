/*
 * Checks which side of a plane a point lies on and which axis-aligned boxes a frustum rejects. A
 * frustum is set up from one combined matrix through initFrustum, after which isOutOfFrustum
 * judges boxes in the space that matrix starts from. The expected results are conservative: a box
 * that straddles or just touches a boundary stays in, and only one wholly past a plane is out.
 */
#include <gtest/gtest.h>

#include "math/AABB.h"
#include "math/Frustum.h"
#include "math/Mat4.h"
#include "math/Plane.h"

using namespace kite;

TEST(PlaneTest, InitNormalizesAndTellsSides)
{
    Plane plane;
    // The default plane is z = 0 facing +z.
    EXPECT_EQ(plane.getSide(Vec3(5, 5, 1)), PointSide::FRONT_PLANE);
    EXPECT_EQ(plane.getSide(Vec3(5, 5, 0)), PointSide::IN_PLANE);

    // The normal has length 2, so both parts are divided by 2: the normal becomes (0, 0, 1), the
    // distance 4 / 2 = 2, and the plane is z = 2.
    plane.initPlane(Vec3(0, 0, 2), 4);
    EXPECT_FLOAT_EQ(plane.getNormal().z, 1.0f);
    EXPECT_FLOAT_EQ(plane.getDist(), 2.0f);
    struct Case
    {
        Vec3 point;
        PointSide side;
    };
    const Case cases[] = {
        {{0, 0, 3}, PointSide::FRONT_PLANE},
        {{9, -9, 2}, PointSide::IN_PLANE},
        {{0, 0, 1}, PointSide::BEHIND_PLANE},
        {{0, 0, -5}, PointSide::BEHIND_PLANE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plane.getSide(c.point), c.side) << c.point.z;
}

namespace {

// Takes a centre and half an edge, so a half of 1 gives a cube 2 wide.
AABB box(float cx, float cy, float cz, float half)
{
    return AABB(Vec3(cx - half, cy - half, cz - half), Vec3(cx + half, cy + half, cz + half));
}

} // namespace

TEST(FrustumTest, NothingIsOutBeforeInit)
{
    Frustum frustum;
    EXPECT_TRUE(frustum.isClipZ());
    EXPECT_FALSE(frustum.isOutOfFrustum(box(1e6f, 1e6f, 1e6f, 1)));
    EXPECT_FALSE(frustum.isOutOfFrustum(box(0, 0, 100, 1)));
}

TEST(FrustumTest, OrthographicCulling)
{
    // View from the origin down -z: x and y within ±10, depth from 1 to 100.
    Mat4 projection;
    Mat4::createOrthographicOffCenter(-10, 10, -10, 10, 1, 100, &projection);
    Frustum frustum;
    ASSERT_TRUE(frustum.initFrustum(projection));

    struct Case
    {
        const char* name;
        AABB box;
        bool out;
        // The expected answer with the near and far planes ignored.
        bool outWithoutZ;
    };
    // The box at x = 11 spans 10 to 12 and meets the edge at exactly 10, so it is kept. The one at
    // z = 5 spans 4 to 6, in front of the near plane at z = -1, so only the z test rejects it.
    const Case cases[] = {
        {"centre", box(0, 0, -50, 1), false, false},
        {"past right", box(20, 0, -50, 1), true, true},
        {"past left", box(-20, 0, -50, 1), true, true},
        {"above", box(0, 20, -50, 1), true, true},
        {"below", box(0, -20, -50, 1), true, true},
        {"straddles right edge", box(10, 0, -50, 1), false, false},
        {"touches right edge", box(11, 0, -50, 1), false, false},
        {"behind near plane", box(0, 0, 5, 1), true, false},
        {"beyond far plane", box(0, 0, -200, 1), true, false},
        {"straddles near plane", box(0, 0, -1, 1), false, false},
        {"bigger than the view", box(0, 0, -50, 500), false, false},
    };
    for (const Case& c : cases) {
        // Set on every pass because the previous case leaves it off; switching needs no new
        // initFrustum call.
        frustum.setClipZ(true);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.out) << c.name;
        frustum.setClipZ(false);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outWithoutZ) << c.name << " without z";
    }
}

TEST(FrustumTest, PerspectiveCullingThroughCamera)
{
    // A camera at (0, 0, 10) looking at the origin, 90 degrees wide.
    Mat4 projection, view, viewProjection;
    Mat4::createPerspective(90, 1, 1, 100, &projection);
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    // The view acts first, so the boxes below are given in world coordinates.
    Mat4::multiply(projection, view, &viewProjection);
    Frustum frustum;
    frustum.initFrustum(viewProjection);

    struct Case
    {
        const char* name;
        AABB box;
        bool out;
    };
    // With the eye at z = 10, the box at z = -80 is 89 to 91 away, within the far distance of 100,
    // while the one at z = -95 is 104 to 106 away. The box at x = 14 starts at 13, but even its
    // far face, 11 away, sees only 11 to the side.
    const Case cases[] = {
        {"at the target", box(0, 0, 0, 1), false},
        // At distance 10 the view reaches 10 to each side.
        {"inside the cone", box(8, 0, 0, 1), false},
        {"outside the cone", box(14, 0, 0, 1), true},
        {"outside above", box(0, 14, 0, 1), true},
        {"far away but inside", box(0, 0, -80, 1), false},
        {"past the far plane", box(0, 0, -95, 1), true},
        {"behind the camera", box(0, 0, 15, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.out) << c.name;
}
