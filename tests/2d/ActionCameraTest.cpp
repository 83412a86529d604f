/*
 * Checks the camera actions by setting or animating an eye, a centre and an up vector, then
 * reading back either those vectors or the node's node-to-parent transform. The fixture supplies
 * one node per test, and an action has to be started on a node before its updates or setters can
 * reach that transform. Progress is fed straight to update() without an action manager, so no
 * result depends on time.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "2d/ActionCamera.h"
#include "2d/ActionComposite.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "math/Mat4.h"

using namespace kite;

namespace {

// Eyes are written as multiples of this length, which counts as radius 1.
constexpr float kEps = FLT_EPSILON;

class ActionCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Its own transform is the identity, so its node-to-parent transform is the camera's.
        node = Node::create();
        // The anchor lies at 0.5 * 100 = 50 in the node's own space and the position puts it at 50
        // in the parent, so the two offsets cancel.
        node->setContentSize(Size(100.f, 100.f));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(50.f, 50.f);
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    Vec3 transformed(const Vec3& p) const
    {
        Vec3 out;
        // w is 1, so the matrix's translation counts and p is mapped as a point, not as a
        // direction.
        node->getNodeToParentTransform().transformVector(p.x, p.y, p.z, 1.f, &out);
        return out;
    }
    Node* node = nullptr;
};

void expectVec(const Vec3& actual, const Vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A camera whose sphericalRadius can be asked without running it.
class ProbeOrbit : public OrbitCamera
{
public:
    static ProbeOrbit* make()
    {
        auto* camera = new ProbeOrbit();
        camera->initWithDuration(1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f);
        camera->autorelease();
        return camera;
    }
};

TEST_F(ActionCameraTest, SphericalCoordinatesOfTheEye)
{
    struct Case
    {
        const char* name;
        Vec3 eye;
        float radius, zenith, azimuth;
    };
    const float pi = 3.1415927f;
    // The zenith is measured from +Z and the azimuth from +X towards +Y. An eye on +Y has z = 0,
    // hence a zenith of pi / 2, and an azimuth of pi / 2. An eye on the centre has no length or
    // direction, yet must report radius 1 and zenith pi / 2.
    const Case cases[] = {
        {"the default eye", Vec3(0.f, 0.f, kEps), 1.f, 0.f, 0.f},
        {"on +Y, three units out", Vec3(0.f, 3.f * kEps, 0.f), 3.f, pi / 2.f, pi / 2.f},
        {"on -X", Vec3(-2.f * kEps, 0.f, 0.f), 2.f, pi / 2.f, pi},
        {"on the centre", Vec3(0.f, 0.f, 0.f), 1.f, pi / 2.f, 0.f},
    };
    for (const Case& c : cases) {
        ProbeOrbit* camera = ProbeOrbit::make();
        camera->setEye(c.eye);
        // No case expects these starting values, so an output that sphericalRadius leaves
        // unwritten fails.
        float radius = 0.f, zenith = -1.f, azimuth = -1.f;
        camera->sphericalRadius(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, c.radius, 1e-4f) << c.name;
        EXPECT_NEAR(zenith, c.zenith, 1e-5f) << c.name;
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5f) << c.name;
    }
}

TEST_F(ActionCameraTest, OrbitTurnsTheNodeAQuarterAboutItsAnchor)
{
    OrbitCamera* orbit = OrbitCamera::create(1.f, 1.f, 0.f, 0.f, 90.f, 0.f, 0.f);
    orbit->startWithTarget(node);
    const float s = std::sqrt(0.5f);
    const struct
    {
        float t;
        Vec3 eye;
    } steps[] = {{0.f, Vec3(0.f, 0.f, kEps)}, {0.5f, Vec3(s * kEps, 0.f, s * kEps)}, {1.f, Vec3(kEps, 0.f, 0.f)}};
    for (const auto& step : steps) {
        orbit->update(step.t);
        // Eye components are about 1e-7, so the tolerance has to be far smaller than that; 1e-3
        // would accept a zero vector.
        expectVec(orbit->getEye(), step.eye, 1e-12f, "eye");
        expectVec(orbit->getCenter(), Vec3(0.f, 0.f, 0.f), 0.f, "centre");
        expectVec(orbit->getUp(), Vec3(0.f, 1.f, 0.f), 0.f, "up");
    }
    // The anchor stays; a point beside it along X has turned into depth.
    expectVec(transformed(Vec3(50.f, 50.f, 0.f)), Vec3(50.f, 50.f, 0.f), 1e-3f, "anchor");
    // The point starts 10 to the right of the anchor. After 90 degrees those 10 units lie along z,
    // and the sign of z is left open.
    const Vec3 side = transformed(Vec3(60.f, 50.f, 0.f));
    EXPECT_NEAR(side.x, 50.f, 1e-3f);
    EXPECT_NEAR(side.y, 50.f, 1e-3f);
    EXPECT_NEAR(std::fabs(side.z), 10.f, 1e-3f);
    const Vec3 above = transformed(Vec3(50.f, 60.f, 0.f));
    expectVec(above, Vec3(50.f, 60.f, 0.f), 1e-3f, "points on the axis stay");
}

TEST_F(ActionCameraTest, NaNStartValuesAreMeasuredAtTheFirstStart)
{
    OrbitCamera* orbit = OrbitCamera::create(1.f, NAN, 0.f, NAN, 90.f, NAN, 0.f);
    orbit->startWithTarget(node);
    orbit->update(1.f);
    // Radius 1, zenith 0 and azimuth 0 came from the default eye.
    expectVec(orbit->getEye(), Vec3(kEps, 0.f, 0.f), 1e-12f, "eye");

    // A later start keeps what the first one measured.
    orbit->setEye(Vec3(0.f, 0.f, 5.f * kEps));
    // Measuring again would give radius 5 and an eye at 5 * kEps on +X; the expected 1 * kEps
    // shows that the first values are kept.
    orbit->startWithTarget(node);
    orbit->update(1.f);
    expectVec(orbit->getEye(), Vec3(kEps, 0.f, 0.f), 1e-12f, "eye after a second start");

    // A clone is made from the values given at creation.
    OrbitCamera* copy = OrbitCamera::create(2.f, 3.f, 1.f, 0.f, 90.f, 0.f, 0.f)->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.f);
    copy->startWithTarget(node);
    // Radius 3 plus its change of 1 makes 4 at progress 1, and the 90 degrees put the eye on +X.
    copy->update(1.f);
    expectVec(copy->getEye(), Vec3(4.f * kEps, 0.f, 0.f), 1e-12f, "clone");
}

TEST_F(ActionCameraTest, NoAnchorMeansThePlainLookAt)
{
    Node* plain = Node::create();
    plain->setContentSize(Size(100.f, 100.f));
    ActionCamera* camera = new ActionCamera();
    camera->autorelease();
    // The start comes first so that the setters below reach the node. The up vector is left at its
    // default, which the look-at matrix has to match.
    camera->startWithTarget(plain);
    const Vec3 eye(3.f, 4.f, 5.f), centre(1.f, 1.f, 0.f), up(0.f, 1.f, 0.f);
    camera->setCenter(centre);
    camera->setEye(eye);
    Mat4 expected;
    Mat4::createLookAt(eye, centre, up, &expected);
    const Mat4& actual = plain->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << i;

    // Before a start the setters only store the vectors.
    ActionCamera* idle = new ActionCamera();
    idle->autorelease();
    idle->setEye(1.f, 2.f, 3.f);
    expectVec(idle->getEye(), Vec3(1.f, 2.f, 3.f), 0.f, "stored");
}

TEST_F(ActionCameraTest, CloneStartsFromTheDefaultsAndReverseRunsBackwards)
{
    ActionCamera* camera = new ActionCamera();
    camera->autorelease();
    camera->setEye(Vec3(1.f, 1.f, 1.f));
    camera->setUp(Vec3(1.f, 0.f, 0.f));
    ActionCamera* copy = camera->clone();
    expectVec(copy->getEye(), Vec3(0.f, 0.f, kEps), 0.f, "default eye");
    expectVec(copy->getUp(), Vec3(0.f, 1.f, 0.f), 0.f, "default up");
    EXPECT_EQ(copy->getDuration(), 0.f);

    OrbitCamera* orbit = OrbitCamera::create(1.f, 1.f, 0.f, 0.f, 90.f, 0.f, 0.f);
    ActionInterval* back = orbit->reverse();
    // ReverseTime hands its inner action 1 - t, so progress 0 shows the orbit's end and 1 its
    // start.
    ASSERT_NE(dynamic_cast<ReverseTime*>(back), nullptr);
    back->startWithTarget(node);
    back->update(0.f); // the orbit's end
    const Vec3 side = transformed(Vec3(60.f, 50.f, 0.f));
    EXPECT_NEAR(std::fabs(side.z), 10.f, 1e-3f);
    back->update(1.f); // its start
    expectVec(transformed(Vec3(60.f, 50.f, 0.f)), Vec3(60.f, 50.f, 0.f), 1e-3f, "back to flat");
}

} // namespace
