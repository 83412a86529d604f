/*
 * Checks the matrices a Node composes from its position, anchor, scale, rotation and skew, and the
 * conversions built on them. Table rows set up a fresh node and give points in its content space
 * with the points they must land on in the parent's space; the inverse is tested with the same
 * pairs. Later tests follow a chain of three nodes to world space, convert between Euler angles
 * and quaternions, and compare the shortcut for plain moves and scales with the full composition.
 * Setters change fields, and a transform read afterwards has to show them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "runtime/Director.h"
#include "math/Vec3.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

class NodeTransformTest : public kite::test::SceneGraphTest
{
};

// Maps a point with w = 1, so that the translation counts, and drops the Z of the result.
Vec2 apply(const Mat4& m, const Vec2& p)
{
    Vec3 out;
    m.transformVector(p.x, p.y, 0.f, 1.f, &out);
    return Vec2(out.x, out.y);
}

struct TransformCase
{
    const char* name;
    std::function<void(Node*)> setup;
    // Read in both directions: forwards through the node's matrix and backwards through its
    // inverse. It may stay empty where a test needs the setup alone.
    std::vector<std::pair<Vec2, Vec2>> mapping; // content point, point in the parent's space
};
KITE_PRINT_CASE_BY_NAME(TransformCase)

TEST_F(NodeTransformTest, NodeToParentMapsContentPoints)
{
    // Size (100, 50) with the anchor in the middle puts the anchor at content point (50, 25), and
    // that point goes to (200, 100).
    auto centred = [](Node* n) {
        n->setContentSize(Size(100, 50));
        n->setAnchorPoint(Vec2(0.5f, 0.5f));
        n->setPosition(200, 100);
    };
    const float c30 = std::cos(30 * 0.0174532924f);
    const TransformCase cases[] = {
        {"plain position", [](Node* n) { n->setPosition(3, 4); }, {{Vec2(0, 0), Vec2(3, 4)}, {Vec2(1, 1), Vec2(4, 5)}}},
        {"anchor lands on the position, scaled about it",
         [&](Node* n) {
             centred(n);
             // The corner lies (50, 25) from the anchor, doubled to (100, 50): 200 - 100 = 100 and
             // 100 - 50 = 50.
             n->setScale(2);
         },
         {{Vec2(50, 25), Vec2(200, 100)}, {Vec2(0, 0), Vec2(100, 50)}}},
        {"ignored anchor places the origin",
         [&](Node* n) {
             centred(n);
             n->ignoreAnchorPointForPosition(true);
         },
         {{Vec2(0, 0), Vec2(200, 100)}}},
        {"ignored anchor still scales about the anchor",
         [&](Node* n) {
             centred(n);
             n->ignoreAnchorPointForPosition(true);
             // The unscaled origin is placed at (200, 100), so the anchor sits at (250, 125) and
             // holds still while scaling; the corner moves to 250 - 100 = 150 and 125 - 50 = 75.
             n->setScale(2);
         },
         {{Vec2(0, 0), Vec2(150, 75)}}},
        {"positive rotation turns clockwise",
         [](Node* n) { n->setRotation(90); },
         {{Vec2(1, 0), Vec2(0, -1)}, {Vec2(0, 1), Vec2(1, 0)}}},
        {"rotation about the anchor",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(100, 100);
             // Half a turn takes (10, 5), which is 5 to the right of the anchor, to 5 on its left:
             // 100 - 5 = 95.
             n->setRotation(180);
         },
         {{Vec2(5, 5), Vec2(100, 100)}, {Vec2(10, 5), Vec2(95, 100)}}},
        {"Z rotation of the X axis alone",
         [](Node* n) { n->setRotationSkewX(30); },
         {{Vec2(1, 0), Vec2(1, 0)}, {Vec2(0, 1), Vec2(0.5f, c30)}}},
        {"separate scales", [](Node* n) { n->setScale(3, 4); }, {{Vec2(1, 1), Vec2(3, 4)}}},
        {"skew about a non-zero anchor",
         [](Node* n) {
             n->setContentSize(Size(100, 100));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // With the position at 0 the anchor (50, 50) lands on (0, 0). tan 45 = 1 adds the
             // height above the anchor to x: (50, 60) goes to (10, 10), and (0, 0), which is 50
             // below and 50 to the left, goes to (-100, -50).
             n->setSkewX(45);
         },
         {{Vec2(50, 50), Vec2(0, 0)}, {Vec2(50, 60), Vec2(10, 10)}, {Vec2(0, 0), Vec2(-100, -50)}}},
        {"additional transform applied after the node's own",
         [](Node* n) {
             n->setPosition(10, 0);
             AffineTransform shift = AffineTransform::IDENTITY;
             shift.tx = 5;
             n->setAdditionalTransform(shift);
         },
         {{Vec2(0, 0), Vec2(15, 0)}}},
        {"additional transform switched off again",
         [](Node* n) {
             Mat4 shift;
             Mat4::createTranslation(7, 0, 0, &shift);
             n->setAdditionalTransform(&shift);
             // The cast names the pointer form of the call, and a null pointer takes the shift of
             // 7 away.
             n->setAdditionalTransform(static_cast<Mat4*>(nullptr));
         },
         {{Vec2(0, 0), Vec2(0, 0)}}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        c.setup(node);
        const Mat4& m = node->getNodeToParentTransform();
        for (const auto& [in, out] : c.mapping) {
            Vec2 got = apply(m, in);
            EXPECT_NEAR(got.x, out.x, 1e-3) << "from (" << in.x << ", " << in.y << ")";
            EXPECT_NEAR(got.y, out.y, 1e-3) << "from (" << in.x << ", " << in.y << ")";
        }
        // The inverse is cached beside it and undoes it.
        for (const auto& [in, out] : c.mapping) {
            Vec2 back = apply(node->getParentToNodeTransform(), out);
            EXPECT_NEAR(back.x, in.x, 1e-3);
            EXPECT_NEAR(back.y, in.y, 1e-3);
        }
    }
}

TEST_F(NodeTransformTest, SkewAdjustsOnlyTheXYTranslationForTheAnchor)
{
    auto* node = Node::create();
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPositionZ(5);
    node->setSkewX(45);
    // Element 14 is the Z translation in the column-major matrix. Bringing the skewed anchor back
    // to the position changes x and y, and the depth of 5 has to come through untouched.
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 5);
}

TEST_F(NodeTransformTest, ParentChainsAndRoundTrips)
{
    auto* root = Node::create();
    root->setPosition(100, 100);
    root->setScale(2);
    auto* mid = Node::create();
    mid->setPosition(10, 10);
    mid->setRotation(90);
    auto* leaf = Node::create();
    leaf->setContentSize(Size(20, 10));
    leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
    leaf->setPosition(5, 0);
    root->addChild(mid);
    mid->addChild(leaf);

    // leaf origin (0,0) -> mid (-5,-5) -> rotated clockwise (-5, 5) -> +(10,10) -> (5,15) -> x2 +100 -> (110,130)
    Vec2 world = leaf->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(world.x, 110, 1e-3);
    EXPECT_NEAR(world.y, 130, 1e-3);

    const Vec2 points[] = {Vec2(0, 0), Vec2(20, 10), Vec2(-3.5f, 7.25f), Vec2(1000, -400)};
    for (const Vec2& p : points) {
        Vec2 back = leaf->convertToNodeSpace(leaf->convertToWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-2);
        EXPECT_NEAR(back.y, p.y, 1e-2);
        // The AR forms count points from the anchor, content point (10, 5), instead of from the
        // content origin.
        Vec2 ar = leaf->convertToNodeSpaceAR(leaf->convertToWorldSpaceAR(p));
        EXPECT_NEAR(ar.x, p.x, 1e-2);
        EXPECT_NEAR(ar.y, p.y, 1e-2);
    }
    // Anchor (10, 5) -> mid (5, 0) -> rotated (0, -5) -> +(10, 10) -> (10, 5) -> x2 +100 -> (120,
    // 110), by either route.
    Vec2 anchorWorld = leaf->convertToWorldSpaceAR(Vec2(0, 0));
    Vec2 viaPoints = leaf->convertToWorldSpace(leaf->getAnchorPointInPoints());
    EXPECT_FLOAT_EQ(anchorWorld.x, viaPoints.x);
    EXPECT_FLOAT_EQ(anchorWorld.y, viaPoints.y);

    // The affine chain agrees with the matrix chain.
    AffineTransform affine = leaf->getNodeToWorldAffineTransform();
    Mat4 matrix = leaf->getNodeToWorldTransform();
    EXPECT_NEAR(affine.tx, matrix.m[12], 1e-3);
    EXPECT_NEAR(affine.ty, matrix.m[13], 1e-3);
    AffineTransform inverse = leaf->getWorldToNodeAffineTransform();
    Mat4 inverseMatrix = leaf->getWorldToNodeTransform();
    EXPECT_NEAR(inverse.tx, inverseMatrix.m[12], 1e-3);
    EXPECT_NEAR(inverse.a, inverseMatrix.m[0], 1e-5);

    // The bounding box is the content rectangle in the parent's space.
    Rect box = leaf->getBoundingBox();
    // The anchor (10, 5) lies at (5, 0), which puts the corner at (-5, -5). The rotation of mid is
    // no part of it.
    EXPECT_NEAR(box.origin.x, -5, 1e-4);
    EXPECT_NEAR(box.origin.y, -5, 1e-4);
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 10, 1e-4);
}

TEST_F(NodeTransformTest, SetNodeToParentTransformStaysUntilTheNextChange)
{
    auto* node = Node::create();
    Mat4 m;
    Mat4::createTranslation(3, 4, 0, &m);
    m.m[0] = 2;
    node->setNodeToParentTransform(m);
    // Scale 2 and shift (3, 4) take (1, 0) to (5, 4), so the inverse has to give (1, 0) back; it
    // must follow a matrix that was set directly as well.
    Vec2 back = apply(node->getParentToNodeTransform(), Vec2(5, 4));
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 0);
    node->setPosition(1, 1); // the next setter recomposes from the fields
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 1);
    // The scale of 2 was written to the matrix and not to the scale field, so it is gone with the
    // recomposition.
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[0], 1);
}

TEST_F(NodeTransformTest, EulerAnglesAndQuaternionsRoundTrip)
{
    const std::pair<float, float> cases[] = {{45, 45}, {-30, -30}, {135, -45}, {0, 0}};
    for (auto [given, expected] : cases) {
        SCOPED_TRACE(given);
        auto* node = Node::create();
        node->setRotation3D(Vec3(0, 0, given));
        Quaternion q = node->getRotationQuat();
        auto* other = Node::create();
        other->setRotationQuat(q);
        EXPECT_NEAR(other->getRotation3D().z, expected, 1e-3);
        EXPECT_NEAR(other->getRotationSkewY(), expected, 1e-3);
    }

    auto* node = Node::create();
    node->setRotationSkewX(30);
    node->setRotationSkewY(0);
    Quaternion q = node->getRotationQuat(); // no Z part when the two angles differ
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.w, 1);
    EXPECT_FLOAT_EQ(node->getRotationX(), 30); // the old spelling is the skew angle, not the 3D one
    EXPECT_FLOAT_EQ(node->getRotation3D().x, 0);

    node->setRotation3D(Vec3(20, 10, 0));
    auto* copy = Node::create();
    copy->setRotationQuat(node->getRotationQuat());
    EXPECT_NEAR(copy->getRotation3D().x, 20, 1e-3);
    EXPECT_NEAR(copy->getRotation3D().y, 10, 1e-3);
}

TEST_F(NodeTransformTest, SettersKeepTheirContracts)
{
    auto* node = Node::create();
    node->setScale(2);
    node->setScale(3, 4);
    // The two-argument form leaves the Z scale of the call before it.
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2);
    EXPECT_FLOAT_EQ(node->getScale(), 3);

    node->setContentSize(Size(0.5f, 0.5f));
    node->setContentSize(Size(0.5f + 6e-8f, 0.5f)); // within the tolerance: no change
    // Compared exactly: 0.5f + 6e-8f is the next float above 0.5, which EXPECT_FLOAT_EQ would
    // accept as equal.
    EXPECT_EQ(node->getContentSize().width, 0.5f);

    node->setAnchorPoint(Vec2(0.5f, 1));
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().y, 0.5f);
    node->setContentSize(Size(10, 20));
    // Follows the new size without another setAnchorPoint: 0.5 * 10 = 5 and 1 * 20 = 20.
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().x, 5);
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().y, 20);

    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(node->getPositionZ(), 3);
    EXPECT_FLOAT_EQ(node->getVertexZ(), 3);
    float x = 0, y = 0;
    node->getPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 2);
    node->setPositionX(7);
    node->setPositionY(8);
    EXPECT_FLOAT_EQ(node->getPosition3D().x, 7);
    EXPECT_FLOAT_EQ(node->getPosition3D().y, 8);
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentAtTheVisit)
{
    auto* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    auto* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(child->getPosition().x, 0); // not before the visit
    Renderer* renderer = Director::getInstance()->getRenderer();
    parent->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->getPosition().x, 100);
    EXPECT_FLOAT_EQ(child->getPosition().y, 50);

    parent->setContentSize(Size(400, 300)); // followed while the normalized position is on
    parent->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->getPosition().x, 200);

    child->setPosition(1, 1); // switches it off
    parent->setContentSize(Size(40, 30));
    parent->visit(renderer, Mat4::IDENTITY, 0);
    // Would be 20, half of 40, if the normalized position were still on.
    EXPECT_FLOAT_EQ(child->getPosition().x, 1);

    // A detached node with a normalized position is visited without harm and keeps its position.
    auto* loose = Node::create();
    loose->setNormalizedPosition(Vec2(1, 1));
    loose->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(loose->getPosition().x, 0);
}

} // namespace

// Nodes that only move and scale take a shortcut; it must give the very numbers of the full computation,
// which an identity additional transform forces.
TEST_F(NodeTransformTest, MoveAndScaleShortcutMatchesTheFullComputation)
{
    const TransformCase cases[] = {
        {"defaults", [](Node*) {}, {}},
        {"position and depth",
         [](Node* n) {
             n->setPosition(12.5f, -3.25f);
             n->setPositionZ(-7);
         },
         {}},
        {"anchor, size and scales",
         [](Node* n) {
             n->setContentSize(Size(33, 17));
             n->setAnchorPoint(Vec2(0.3f, 0.7f));
             n->setPosition(101.1f, 57.3f);
             n->setScale(1.7f, -0.6f);
             n->setScaleZ(3);
         },
         {}},
        {"ignored anchor",
         [](Node* n) {
             n->setContentSize(Size(40, 20));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->ignoreAnchorPointForPosition(true);
             // The large value next to a small scale can expose sums done in another order,
             // through float rounding.
             n->setPosition(9.9f, 1e6f);
             n->setScale(0.1f);
         },
         {}},
        {"rotated, then turned back",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(5, 6);
             n->setRotation(90);
             // Reading here composes a rotated matrix first, so the rotation left in it has to
             // vanish when the node is plain again.
             n->getNodeToParentTransform();
             n->setRotation(0);
         },
         {}},
    };
    Mat4 identity;
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* quick = Node::create();
        auto* full = Node::create();
        c.setup(quick);
        c.setup(full);
        full->setAdditionalTransform(&identity);
        const Mat4& a = quick->getNodeToParentTransform();
        const Mat4& b = full->getNodeToParentTransform();
        // Exact comparison of the 16 elements: a tolerance would hide a shortcut that rounds
        // differently.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
    }

    // A rotation after the shortcut was taken goes through the full computation again.
    auto* node = Node::create();
    node->setPosition(3, 4);
    EXPECT_FLOAT_EQ(apply(node->getNodeToParentTransform(), Vec2(1, 0)).x, 4);
    // (1, 0) turns clockwise to (0, -1), then moves by (3, 4) to (3, 3).
    node->setRotation(90);
    const Vec2 turned = apply(node->getNodeToParentTransform(), Vec2(1, 0));
    EXPECT_NEAR(turned.x, 3, 1e-5);
    EXPECT_NEAR(turned.y, 3, 1e-5);

    // Turning only the Y axis leaves the quaternion at identity but is no plain move.
    auto* skewed = Node::create();
    // The X axis turns to (cos 30, -sin 30), about (0.866, -0.5). A check of the quaternion alone
    // would take the shortcut and leave the point at (1, 0).
    skewed->setRotationSkewY(30);
    const Vec2 tilted = apply(skewed->getNodeToParentTransform(), Vec2(1, 0));
    EXPECT_NEAR(tilted.x, std::cos(30 * 0.0174532924f), 1e-5);
    EXPECT_NEAR(tilted.y, -0.5f, 1e-5);
}
