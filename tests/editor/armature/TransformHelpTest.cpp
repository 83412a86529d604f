/*
 * Checks the conversions between a pose and a matrix, in the 2D affine form and the 4x4 form, and
 * the arithmetic that relates one pose to another. A pose goes through nodeToMatrix, comes back
 * through matrixToNode into a second BaseData, and the two are compared field by field. The first
 * test pins the forward formula to values worked out here, so a round trip cannot pass merely
 * because both directions share a mistake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "editor/armature/TransformHelp.h"

using namespace studio;
using kite::AffineTransform;
using kite::Mat4;

namespace {

void setPose(BaseData& pose, float x, float y, float skewX, float skewY, float scaleX, float scaleY)
{
    pose.x = x;
    pose.y = y;
    pose.skewX = skewX;
    pose.skewY = skewY;
    pose.scaleX = scaleX;
    pose.scaleY = scaleY;
}

// Angles are compared as plain numbers: two skews a full turn apart draw the same but fail here,
// so callers need poses whose angles read back unchanged. The tolerance is absolute and the same
// for positions, angles and scales.
void expectPoseNear(const BaseData& actual, const BaseData& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.skewX, expected.skewX, tolerance) << what;
    EXPECT_NEAR(actual.skewY, expected.skewY, tolerance) << what;
    EXPECT_NEAR(actual.scaleX, expected.scaleX, tolerance) << what;
    EXPECT_NEAR(actual.scaleY, expected.scaleY, tolerance) << what;
}

} // namespace

TEST(TransformHelpTest, PoseToMatrixInBothForms)
{
    // The first row has skewX equal to -skewY, a plain rotation; the others have unrelated skews.
    // Negative and zero scales are fine in this direction, since the formula just multiplies by
    // them.
    const struct
    {
        const char* name;
        float skewX, skewY, scaleX, scaleY;
    } cases[] = {
        {"rotation", 0.5f, -0.5f, 2.0f, 3.0f},
        {"skew", 0.3f, 0.7f, 1.5f, -0.5f},
        {"zero scale", 0.2f, 1.1f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        BaseData pose;
        setPose(pose, 10.0f, 20.0f, c.skewX, c.skewY, c.scaleX, c.scaleY);
        // skewY turns the x axis and skewX the y axis: (a, b) is scaleX times (cos, sin) of skewY,
        // while (c, d) is scaleY times (sin, cos) of skewX. Note the swapped sine and cosine.
        const float a = static_cast<float>(c.scaleX * std::cos(static_cast<double>(c.skewY)));
        const float b = static_cast<float>(c.scaleX * std::sin(static_cast<double>(c.skewY)));
        const float cc = static_cast<float>(c.scaleY * std::sin(static_cast<double>(c.skewX)));
        const float d = static_cast<float>(c.scaleY * std::cos(static_cast<double>(c.skewX)));

        AffineTransform affine{};
        TransformHelp::nodeToMatrix(pose, affine);
        EXPECT_FLOAT_EQ(affine.a, a) << c.name;
        EXPECT_FLOAT_EQ(affine.b, b) << c.name;
        EXPECT_FLOAT_EQ(affine.c, cc) << c.name;
        EXPECT_FLOAT_EQ(affine.d, d) << c.name;
        EXPECT_EQ(affine.tx, 10.0f) << c.name;
        EXPECT_EQ(affine.ty, 20.0f) << c.name;

        // Start from garbage: every entry outside the 2D part must come back to the identity's.
        Mat4 matrix;
        for (float& entry : matrix.m)
            entry = 7.0f;
        TransformHelp::nodeToMatrix(pose, matrix);
        Mat4 expected = Mat4::IDENTITY;
        // Entries run column by column, so b sits at 1, c at 4, and the translation at 12 and 13.
        expected.m[0] = a;
        expected.m[1] = b;
        expected.m[4] = cc;
        expected.m[5] = d;
        expected.m[12] = 10.0f;
        expected.m[13] = 20.0f;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(matrix.m[i], expected.m[i]) << c.name << " entry " << i;
    }
}

TEST(TransformHelpTest, RotationComesBackExactlyEnough)
{
    BaseData pose;
    setPose(pose, 10.0f, 20.0f, 0.5f, -0.5f, 2.0f, 3.0f);
    AffineTransform affine{};
    TransformHelp::nodeToMatrix(pose, affine);
    EXPECT_NEAR(affine.a, 2.0 * std::cos(0.5), 1e-6);
    EXPECT_NEAR(affine.b, -2.0 * std::sin(0.5), 1e-6);
    EXPECT_NEAR(affine.c, 3.0 * std::sin(0.5), 1e-6);
    EXPECT_NEAR(affine.d, 3.0 * std::cos(0.5), 1e-6);

    BaseData back;
    back.zOrder = 4;
    back.extraTurns = 2.0f;
    back.hasColor = true;
    back.r = 9;
    TransformHelp::matrixToNode(affine, back);
    expectPoseNear(back, pose, 1e-6f, "affine");
    // Only the pose is written.
    EXPECT_EQ(back.zOrder, 4);
    EXPECT_EQ(back.extraTurns, 2.0f);
    EXPECT_TRUE(back.hasColor);
    EXPECT_EQ(back.r, 9);
}

TEST(TransformHelpTest, ZeroScaleReadsBackAsZero)
{
    BaseData pose;
    setPose(pose, 1.0f, 2.0f, 0.25f, 0.75f, 0.0f, 2.0f);
    Mat4 matrix;
    TransformHelp::nodeToMatrix(pose, matrix);
    EXPECT_EQ(matrix.m[0], 0.0f);
    EXPECT_EQ(matrix.m[1], 0.0f);

    BaseData back;
    TransformHelp::matrixToNode(matrix, back);
    // A scaleX of 0 makes a and b both 0, so the skewY of 0.75 is lost from the matrix and reads
    // back as 0. The y axis does not depend on it and keeps its 0.25 and 2.
    EXPECT_EQ(back.scaleX, 0.0f);
    EXPECT_EQ(back.skewY, 0.0f);
    EXPECT_NEAR(back.skewX, 0.25f, 1e-6f);
    EXPECT_NEAR(back.scaleY, 2.0f, 1e-6f);
}

TEST(TransformHelpTest, RandomPosesRoundTripThroughBothForms)
{
    std::mt19937 random(45);
    std::uniform_real_distribution<float> position(-500.0f, 500.0f);
    // Angles stay inside a quarter turn (about 1.571) and scales above zero, because a negative
    // scale gives the same matrix as a positive one half a turn further on, and a zero scale loses
    // the angle.
    std::uniform_real_distribution<float> angle(-1.5f, 1.5f);
    std::uniform_real_distribution<float> scale(0.05f, 4.0f);
    for (int i = 0; i < 200; ++i) {
        BaseData pose;
        setPose(pose, position(random), position(random), angle(random), angle(random), scale(random), scale(random));
        if (i % 4 == 0)
            pose.skewY = -pose.skewX; // the rotation path too

        AffineTransform affine{};
        TransformHelp::nodeToMatrix(pose, affine);
        BaseData fromAffine;
        TransformHelp::matrixToNode(affine, fromAffine);
        // Floats between 256 and 512 are about 3e-5 apart, so for positions that large this
        // tolerance accepts no rounding at all.
        expectPoseNear(fromAffine, pose, 2e-5f, "affine");

        Mat4 matrix;
        TransformHelp::nodeToMatrix(pose, matrix);
        BaseData fromMatrix;
        TransformHelp::matrixToNode(matrix, fromMatrix);
        expectPoseNear(fromMatrix, pose, 2e-5f, "mat4");
        // Stops at the first bad pose, so one fault is not reported up to 200 times, and names its
        // index.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "pose " << i;
            break;
        }
    }
}

// Skews outside the round-trip range come back as angles that draw the same.
TEST(TransformHelpTest, WideSkewsComeBackAsEquivalentAngles)
{
    BaseData pose;
    setPose(pose, 0.0f, 0.0f, -2.0f, 4.0f, 1.5f, 0.5f);
    AffineTransform affine{};
    TransformHelp::nodeToMatrix(pose, affine);
    BaseData back;
    TransformHelp::matrixToNode(affine, back);
    // Both angles come back one full turn away: skewY 4 as about -2.283 and skewX -2 as about
    // 4.283. Sine and cosine are unchanged by that, which is why the second matrix must match the
    // first.
    EXPECT_NEAR(back.skewY, 4.0f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(back.skewX, -2.0f + 6.2831855f, 1e-5f);
    AffineTransform again{};
    TransformHelp::nodeToMatrix(back, again);
    EXPECT_NEAR(again.a, affine.a, 1e-5f);
    EXPECT_NEAR(again.b, affine.b, 1e-5f);
    EXPECT_NEAR(again.c, affine.c, 1e-5f);
    EXPECT_NEAR(again.d, affine.d, 1e-5f);
}

TEST(TransformHelpTest, TransformFromParentUndoesTheParent)
{
    BaseData identity;
    BaseData node;
    setPose(node, 3.0f, -4.0f, 0.3f, -0.2f, 1.5f, 0.75f);
    BaseData unchanged;
    unchanged.copy(&node);
    TransformHelp::transformFromParent(unchanged, identity);
    expectPoseNear(unchanged, node, 1e-6f, "identity parent");

    // A world pose made from a local pose under a parent gives that local pose back.
    BaseData parent;
    setPose(parent, 5.0f, -3.0f, 0.4f, -0.4f, 2.0f, 2.0f);
    BaseData local;
    setPose(local, 1.0f, 2.0f, 0.1f, -0.1f, 1.0f, 1.0f);
    AffineTransform localMatrix{};
    AffineTransform parentMatrix{};
    TransformHelp::nodeToMatrix(local, localMatrix);
    TransformHelp::nodeToMatrix(parent, parentMatrix);
    BaseData world;
    // The local matrix goes first and the parent's second. The parent scales both axes equally, so
    // the rotations simply add: 0.4 + 0.1 gives the skewX of 0.5 checked below.
    TransformHelp::matrixToNode(kite::AffineTransformConcat(localMatrix, parentMatrix), world);
    EXPECT_NEAR(world.x, 5.0 + 2.0 * (std::cos(0.4) * 1.0 + std::sin(0.4) * 2.0), 1e-4);
    EXPECT_NEAR(world.skewX, 0.5f, 1e-5f);
    TransformHelp::transformFromParent(world, parent);
    expectPoseNear(world, local, 1e-5f, "under a parent");
}

TEST(TransformHelpTest, SubThenConcatRestoresIntegersExactlyAndTouchesOnlyThePose)
{
    BaseData target;
    setPose(target, 7.0f, -3.0f, 2.0f, -5.0f, 4.0f, 1.0f);
    target.zOrder = 3;
    target.extraTurns = 1.0f;
    target.hasColor = true;
    target.a = 10;
    BaseData source;
    setPose(source, 100.0f, 6.0f, -1.0f, 8.0f, 3.0f, -2.0f);
    source.zOrder = 50;
    source.extraTurns = 9.0f;
    source.a = 99;

    // Plain subtraction per field, scales included: x is 7 - 100 = -93 and scaleY is 1 - (-2) = 3.
    // Whole numbers this small are exact in a float, so the checks here and after nodeConcat need
    // no tolerance.
    TransformHelp::nodeSub(target, source);
    EXPECT_EQ(target.x, -93.0f);
    EXPECT_EQ(target.y, -9.0f);
    EXPECT_EQ(target.skewX, 3.0f);
    EXPECT_EQ(target.skewY, -13.0f);
    EXPECT_EQ(target.scaleX, 1.0f);
    EXPECT_EQ(target.scaleY, 3.0f);

    TransformHelp::nodeConcat(target, source);
    EXPECT_EQ(target.x, 7.0f);
    EXPECT_EQ(target.y, -3.0f);
    EXPECT_EQ(target.skewX, 2.0f);
    EXPECT_EQ(target.skewY, -5.0f);
    EXPECT_EQ(target.scaleX, 4.0f);
    EXPECT_EQ(target.scaleY, 1.0f);
    EXPECT_EQ(target.zOrder, 3);
    EXPECT_EQ(target.extraTurns, 1.0f);
    EXPECT_TRUE(target.hasColor);
    EXPECT_EQ(target.a, 10);
}
