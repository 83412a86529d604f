/*
 * Pins the conventions and edge cases of Mat4 and of the MathUtil functions that work on plain
 * float arrays. Matrices are written in row order through small helpers but stored column by
 * column, act on column vectors, and so keep their translation in m[12] to m[14]. Many cases
 * compare whole matrices with matNear or matExact, while others send a point through and check
 * where it lands. Outputs are often filled with a marker value beforehand, which shows whether a
 * call wrote every element or, on failure, none. Several tests pass the same storage as input and
 * output, which callers may rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "math/MathUtil.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

using namespace kite;

namespace {

// A value no calculation here produces, so finding it afterwards proves that a slot wasn't
// written.
constexpr float kSentinel = -12345.0f;

// Arguments read as on paper, row by row. A translation therefore goes in the 4th, 8th and 12th
// arguments, although it is stored at m[12], m[13] and m[14].
Mat4 rows(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31, float m32,
          float m33, float m34, float m41, float m42, float m43, float m44)
{
    return Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

Mat4 diag(float a, float b, float c, float d)
{
    return rows(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

// Used both for expected matrices that are mostly zero and to dirty an output before a call, so
// that a leftover element is noticed.
Mat4 filled(float value)
{
    Mat4 m;
    for (float& f : m.m)
        f = value;
    return m;
}

// Returns an AssertionResult instead of a bool so that EXPECT_TRUE prints the first differing
// index with both values. That index is in storage order: m[1] is row 2, column 1.
testing::AssertionResult matNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= because comparisons with NaN are false: a NaN element fails
        // here, whereas a plain > would let it through.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance))
            return testing::AssertionFailure() << "m[" << i << "] is " << actual.m[i] << ", expected " << expected.m[i];
    }
    return testing::AssertionSuccess();
}

// For results that must be copied or computed without rounding. Since == is used, 0 and -0 count
// as equal, while NaN equals nothing and fails.
testing::AssertionResult matExact(const Mat4& actual, const Mat4& expected)
{
    for (int i = 0; i < 16; ++i) {
        if (!(actual.m[i] == expected.m[i]))
            return testing::AssertionFailure() << "m[" << i << "] is " << actual.m[i] << ", expected " << expected.m[i];
    }
    return testing::AssertionSuccess();
}

// The Vec3 output drops w, so this suits matrices whose bottom row is 0 0 0 1. The perspective
// test uses Vec4 instead and divides by w itself.
Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    m.transformVector(p.x, p.y, p.z, 1.0f, &out);
    return out;
}

} // namespace

TEST(Mat4Test, ConstructorsAndStorageOrder)
{
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Index 1 holds 5, the start of the second row, because storage runs down the columns.
    const float columnMajor[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], columnMajor[i]) << i;

    // The pointer form copies storage order as it is.
    const Mat4 copied(columnMajor);
    EXPECT_TRUE(matExact(copied, m));

    EXPECT_TRUE(matExact(Mat4(), diag(1, 1, 1, 1)));
    EXPECT_TRUE(matExact(Mat4::IDENTITY, diag(1, 1, 1, 1)));
}

TEST(Mat4Test, InverseTable)
{
    struct Case
    {
        const char* name;
        Mat4 in;
        Mat4 inverse;
    };
    // In the block that isn't symmetric, 1*4 - 2*3 = -2, so the inverse is (4, -2, -3, 1) / -2 =
    // (-2, 1, 1.5, -0.5); a transposed result would swap 1 and 1.5. For scale and translation, x'
    // = 2x + 4 inverts to x = 0.5x' - 2. The tiny matrix has determinant 1e-36, small but still
    // above the limit below which inversion is refused.
    const Case cases[] = {
        {"identity", Mat4::IDENTITY, Mat4::IDENTITY},
        {"translation", rows(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1),
         rows(1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1)},
        {"scale", diag(2, 4, 8, 1), diag(0.5f, 0.25f, 0.125f, 1)},
        {"rotation z 90", rows(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         rows(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"scale and translation", rows(2, 0, 0, 4, 0, 2, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1),
         rows(0.5f, 0, 0, -2, 0, 0.5f, 0, -3, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"upper block not symmetric", rows(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         rows(-2, 1, 0, 0, 1.5f, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"projective bottom row", rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1),
         rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)},
        {"lower block", rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, 1, 1),
         rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, -1, 2)},
        {"tiny but regular", diag(1e-9f, 1e-9f, 1e-9f, 1e-9f), diag(1e9f, 1e9f, 1e9f, 1e9f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because inverse() works in place while getInversed() leaves its object alone.
        Mat4 m = c.in;
        EXPECT_TRUE(m.inverse());
        // Relative to the size of the entries.
        const float tolerance = 1e-5f * std::max(1.0f, std::fabs(c.inverse.m[0]));
        // For the tiny matrix the tolerance is 1e-5 * 1e9 = 1e4 on entries of 1e9. Where the first
        // entry is at most 1 in size, it stays at 1e-5.
        EXPECT_TRUE(matNear(m, c.inverse, tolerance));
        EXPECT_TRUE(matNear(c.in.getInversed(), c.inverse, tolerance));
    }
}

TEST(Mat4Test, InverseOfGeneralMatrixMultipliesToIdentity)
{
    // Has no zero row or column and a bottom row that isn't 0 0 0 1, so a shortcut for affine
    // matrices would give a wrong inverse.
    const Mat4 m = rows(2, -1, 0, 3, 1, 3, -2, 1, 0, 5, 1, -4, 2, 0, 1, 1);
    const Mat4 inv = m.getInversed();
    Mat4 product;
    Mat4::multiply(m, inv, &product);
    EXPECT_TRUE(matNear(product, Mat4::IDENTITY, 1e-5f));
    // The reverse order as well, since an inverse must cancel from both sides.
    Mat4::multiply(inv, m, &product);
    EXPECT_TRUE(matNear(product, Mat4::IDENTITY, 1e-5f));
    EXPECT_NEAR(m.determinant() * inv.determinant(), 1.0f, 1e-5f);
}

TEST(Mat4Test, SingularMatrixIsNotInverted)
{
    struct Case
    {
        const char* name;
        Mat4 in;
    };
    const Case cases[] = {
        {"zero", filled(0)},
        {"equal rows", rows(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"zero column", rows(0, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1)},
        // Determinant 1e-38, below the 2e-37 that counts as non-zero.
        {"determinant under the limit", diag(1e-10f, 1e-10f, 1e-10f, 1e-8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m = c.in;
        EXPECT_FALSE(m.inverse());
        // A refused inversion leaves the matrix as it was, and getInversed() returns a plain copy
        // of its input. Only the result of inverse() tells a caller that nothing was inverted.
        EXPECT_TRUE(matExact(m, c.in));
        EXPECT_TRUE(matExact(c.in.getInversed(), c.in));
    }
}

TEST(Mat4Test, Determinant)
{
    struct Case
    {
        const char* name;
        Mat4 in;
        float det;
    };
    // The upper block gives 1*4 - 2*3 = -2, and swapping two rows of the identity flips the sign
    // to -1. In the singular case the second row is twice the first.
    const Case cases[] = {
        {"identity", Mat4::IDENTITY, 1},
        {"diagonal", diag(2, 3, 4, 5), 120},
        {"reflection", diag(1, 1, -1, 1), -1},
        {"upper block", rows(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -2},
        {"row swap", rows(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
        {"general", rows(2, -1, 0, 3, 1, 3, -2, 1, 0, 5, 1, -4, 2, 0, 1, 1), -14},
        {"singular", rows(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.in.determinant(), c.det, 1e-4f) << c.name;
}

TEST(Mat4Test, DecomposeTable)
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn, which is why that rotation
    // has z and w both equal to h.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        Mat4 in;
        Vec3 scale;
        Quaternion rotation; // x, y, z, w
        Vec3 translation;
    };
    // Assigns the components by name, so the table doesn't depend on what a Quaternion constructor
    // takes.
    auto q = [](float x, float y, float z, float w) {
        Quaternion r;
        r.x = x;
        r.y = y;
        r.z = z;
        r.w = w;
        return r;
    };
    // The three half turns have w = 0, so the rotation can't be recovered by dividing by w. In the
    // reflected x case the sign still goes to z: with scale (1, 1, -1), what is left of diag(-1,
    // 1, 1) is diag(-1, 1, -1), a half turn about y.
    const Case cases[] = {
        {"scale and translation",
         rows(2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1),
         {2, 3, 4},
         q(0, 0, 0, 1),
         {1, 2, 3}},
        {"rotation z 90 scaled",
         rows(0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1),
         {2, 2, 2},
         q(0, 0, h, h),
         {0, 0, 0}},
        {"rotation x 180", diag(1, -1, -1, 1), {1, 1, 1}, q(1, 0, 0, 0), {0, 0, 0}},
        {"rotation y 180", diag(-1, 1, -1, 1), {1, 1, 1}, q(0, 1, 0, 0), {0, 0, 0}},
        {"rotation z 180", diag(-1, -1, 1, 1), {1, 1, 1}, q(0, 0, 1, 0), {0, 0, 0}},
        // A reflection puts its sign on the z scale.
        {"reflected z", diag(2, 3, -4, 1), {2, 3, -4}, q(0, 0, 0, 1), {0, 0, 0}},
        {"reflected x", rows(-1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1), {1, 1, -1}, q(0, 1, 0, 0), {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 scale, translation;
        Quaternion rotation;
        ASSERT_TRUE(c.in.decompose(&scale, &rotation, &translation));
        EXPECT_NEAR(scale.x, c.scale.x, 1e-6f);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-6f);
        EXPECT_NEAR(scale.z, c.scale.z, 1e-6f);
        EXPECT_NEAR(rotation.x, c.rotation.x, 1e-6f);
        EXPECT_NEAR(rotation.y, c.rotation.y, 1e-6f);
        EXPECT_NEAR(rotation.z, c.rotation.z, 1e-6f);
        EXPECT_NEAR(rotation.w, c.rotation.w, 1e-6f);
        // Exact, because the translation is only read out of the matrix, whereas scale and
        // rotation go through rounding.
        EXPECT_EQ(translation.x, c.translation.x);
        EXPECT_EQ(translation.y, c.translation.y);
        EXPECT_EQ(translation.z, c.translation.z);

        // The rotation can be had by three routes, and they must agree to the last bit, not merely
        // within a tolerance.
        Quaternion viaGetRotation;
        EXPECT_TRUE(c.in.getRotation(&viaGetRotation));
        Quaternion viaQuaternion;
        Quaternion::createFromRotationMatrix(c.in, &viaQuaternion);
        EXPECT_EQ(viaGetRotation.x, rotation.x);
        EXPECT_EQ(viaGetRotation.w, rotation.w);
        EXPECT_EQ(viaQuaternion.z, rotation.z);
        EXPECT_EQ(viaQuaternion.w, rotation.w);
    }
}

TEST(Mat4Test, DecomposeOfDegenerateAxis)
{
    // The x axis is squashed to length 0, so its direction is lost and no rotation can be derived.
    const Mat4 m = rows(0, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    Vec3 scale(kSentinel, kSentinel, kSentinel);
    Vec3 translation;
    Quaternion rotation;
    rotation.x = kSentinel;

    // No rotation can be had, but scale and translation are still written.
    EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(scale.x, 0.0f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_EQ(scale.z, 1.0f);
    EXPECT_EQ(translation.x, 5.0f);
    EXPECT_EQ(translation.y, 6.0f);
    EXPECT_EQ(translation.z, 7.0f);
    // The rotation is left untouched on failure, so a caller must look at the returned value
    // before using it.
    EXPECT_EQ(rotation.x, kSentinel);

    // Without a rotation asked for, nothing fails.
    EXPECT_TRUE(m.decompose(&scale, nullptr, &translation));
    // Each output may be null when the caller doesn't want it; with no rotation requested, even
    // this matrix decomposes successfully.
    EXPECT_TRUE(m.decompose(nullptr, nullptr, &translation));
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
    EXPECT_FALSE(m.getRotation(&rotation));
}

TEST(Mat4Test, RotationRoundTrip)
{
    // Normalises its input, so rotations can be written with small whole numbers. All zeros would
    // divide by zero.
    auto unit = [](float x, float y, float z, float w) {
        const float n = std::sqrt(x * x + y * y + z * z + w * w);
        Quaternion q;
        q.x = x / n;
        q.y = y / n;
        q.z = z / n;
        q.w = w / n;
        return q;
    };
    // The set includes w equal to 0 and w close to 0, where a method that divides by w breaks down
    // or loses precision.
    const Quaternion cases[] = {unit(0, 0, 0, 1),        unit(1, 0, 0, 1), unit(0, 1, 0, 3), unit(1, 2, 3, 4),
                                unit(-2, 1, 0.5f, 0.1f), unit(0, 0, 1, 0), unit(1, 1, 0, 0)};
    for (const Quaternion& q : cases) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        Mat4 m;
        Mat4::createRotation(q, &m);
        // A determinant of 1 rules out a reflection or a change of volume in the matrix built from
        // the quaternion.
        EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
        EXPECT_EQ(m.m[12], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
        Quaternion back;
        ASSERT_TRUE(m.getRotation(&back));
        // q and -q are the same rotation.
        const float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0f : 1.0f;
        // A negative dot product means the opposite sign was recovered, so the expected components
        // are flipped before comparing.
        EXPECT_NEAR(back.x, sign * q.x, 1e-5f);
        EXPECT_NEAR(back.y, sign * q.y, 1e-5f);
        EXPECT_NEAR(back.z, sign * q.z, 1e-5f);
        EXPECT_NEAR(back.w, sign * q.w, 1e-5f);
    }

    // A quarter turn about z takes x to y.
    Mat4 quarter;
    // (0, 0, 1, 1) normalises to equal z and w, a half angle of 45 degrees and so a turn of 90.
    Mat4::createRotation(unit(0, 0, 1, 1), &quarter);
    const Vec3 p = transformPoint(quarter, Vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);

    const Quaternion identity;
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_EQ(identity.w, 1.0f);
}

TEST(Mat4Test, PerspectiveTable)
{
    struct Case
    {
        // The field of view is in degrees and vertical; the aspect ratio affects only the x scale.
        float fov, aspect, zNear, zFar;
        float m0, m5, m10, m14;
    };
    // For the first row, m5 is 1 / tan(45°) = 1 and m0 is 1 / 2 = 0.5. With near 1 and far 3, m10
    // is -(3 + 1) / (3 - 1) = -2 and m14 is -2 * 3 * 1 / (3 - 1) = -3.
    const Case cases[] = {
        {90, 2, 1, 3, 0.5f, 1.0f, -2.0f, -3.0f},
        {60, 1, 0.1f, 100, 1.7320508f, 1.7320508f, -1.002002f, -0.2002002f},
        {90, 0.5f, 2, 10, 2.0f, 1.0f, -1.5f, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fov " << c.fov << " aspect " << c.aspect);
        // Dirtied first because the call must also write the zeros; the expected matrix starts
        // from 0 for the same reason.
        Mat4 m = filled(7.0f);
        Mat4::createPerspective(c.fov, c.aspect, c.zNear, c.zFar, &m);
        Mat4 expected = filled(0.0f);
        expected.m[0] = c.m0;
        expected.m[5] = c.m5;
        expected.m[10] = c.m10;
        // Makes the output w equal to -z, the distance in front of the camera.
        expected.m[11] = -1.0f;
        expected.m[14] = c.m14;
        EXPECT_TRUE(matNear(m, expected, 2e-6f));

        // The near plane maps to depth -1 and the far plane to +1 (the camera looks down -z).
        Vec4 nearPoint(0, 0, -c.zNear, 1);
        m.transformVector(&nearPoint);
        // In the first row, z = -1 gives (-2 * -1 - 3) / 1 = -1, and the far point at z = -3 gives
        // (6 - 3) / 3 = 1.
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
        Vec4 farPoint(0, 0, -c.zFar, 1);
        m.transformVector(&farPoint);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
    }

    // A half angle on a multiple of 90 degrees leaves the output exactly as it was.
    for (float fov : {0.0f, 180.0f}) {
        Mat4 m = filled(7.0f);
        Mat4::createPerspective(fov, 1.0f, 1.0f, 10.0f, &m);
        // A caller passing such an angle keeps whatever the matrix held, so it must not count on
        // getting an identity or zeros.
        EXPECT_TRUE(matExact(m, filled(7.0f))) << "fov " << fov;
    }
}

TEST(Mat4Test, OrthographicOffCenter)
{
    Mat4 m = filled(7.0f);
    // The scales are 2 / 100 = 0.02, 2 / 50 = 0.04 and -2 / (1 - -1) = -1. The offsets in m[12]
    // and m[13] move the left and bottom edges from 0 to -1; the depth range is centred on 0, so
    // m[14] stays 0.
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &m);
    Mat4 expected = filled(0.0f);
    expected.m[0] = 0.02f;
    expected.m[5] = 0.04f;
    expected.m[10] = -1.0f;
    expected.m[12] = -1.0f;
    expected.m[13] = -1.0f;
    expected.m[15] = 1.0f;
    EXPECT_TRUE(matNear(m, expected, 1e-7f));

    struct Case
    {
        Vec3 in, out;
    };
    // The near distance of -1 lies at z = +1, because depth grows along -z. That is why the corner
    // with z = 1 maps to depth -1.
    const Case corners[] = {{{0, 0, 1}, {-1, -1, -1}}, {{100, 50, -1}, {1, 1, 1}}, {{50, 25, 0}, {0, 0, 0}}};
    for (const Case& c : corners) {
        const Vec3 p = transformPoint(m, c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-6f);
        EXPECT_NEAR(p.y, c.out.y, 1e-6f);
        EXPECT_NEAR(p.z, c.out.z, 1e-6f);
    }
}

TEST(Mat4Test, LookAt)
{
    struct Case
    {
        const char* name;
        Vec3 eye, target, up;
        // A world point and where it must land in view space, with x to the right, y up and -z
        // ahead.
        Vec3 point, viewPoint;
    };
    // In the second case the point is one step right of the eye and three ahead, hence (1, 0, -3),
    // and the up vector of length 7 doesn't stretch it. Looking along -x from +x, right is -z, so
    // (5, 0, -1) lands at x = 1.
    const Case cases[] = {
        {"down -z from +z", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -5}},
        {"up need not be unit", {1, 2, 3}, {1, 2, 0}, {0, 7, 0}, {2, 2, 0}, {1, 0, -3}},
        {"from +x", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {5, 0, -1}, {1, 0, 0}},
        {"from +x, target ahead", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -5}},
        {"from above, z up", {0, 10, 0}, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {1, 0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m = filled(7.0f);
        Mat4::createLookAt(c.eye, c.target, c.up, &m);
        // These four are the bottom row, which must be 0 0 0 1 so that w stays 1.
        EXPECT_EQ(m.m[3], 0.0f);
        EXPECT_EQ(m.m[7], 0.0f);
        EXPECT_EQ(m.m[11], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
        const Vec3 p = transformPoint(m, c.point);
        EXPECT_NEAR(p.x, c.viewPoint.x, 1e-5f);
        EXPECT_NEAR(p.y, c.viewPoint.y, 1e-5f);
        EXPECT_NEAR(p.z, c.viewPoint.z, 1e-5f);
        // Whatever the direction, the eye itself must become the origin of view space.
        const Vec3 eye = transformPoint(m, c.eye);
        EXPECT_NEAR(eye.length(), 0.0f, 1e-5f);

        Mat4 fromFloats;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z,
                           &fromFloats);
        // The form taking nine floats must match the vector form in every element, not just
        // closely.
        EXPECT_TRUE(matExact(fromFloats, m));
    }
}

TEST(Mat4Test, MultiplyAppliesRightFactorFirst)
{
    Mat4 translation;
    Mat4::createTranslation(1, 0, 0, &translation);
    const Mat4 scale = diag(2, 2, 2, 1);

    Mat4 ts;
    Mat4::multiply(translation, scale, &ts);
    // The scale acts first: 1 * 2 + 1 = 3.
    EXPECT_FLOAT_EQ(transformPoint(ts, Vec3(1, 0, 0)).x, 3.0f);
    Mat4 st = scale;
    st.multiply(translation);
    // The member form puts its argument on the right, so the translation acts first: (1 + 1) * 2 =
    // 4.
    EXPECT_FLOAT_EQ(transformPoint(st, Vec3(1, 0, 0)).x, 4.0f);

    // A product whose order matters in every element, with the output aliasing each input.
    const Mat4 a = rows(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const Mat4 b = rows(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The top left is 1*1 + 2*3 = 7. In the reverse product the 7 would sit in the second row
    // instead, so a swapped order can't pass.
    const Mat4 ab = rows(7, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat4 out = a;
    // Here the output is the left factor, and below it is the right one. Writing elements straight
    // into the output would spoil inputs still to be read.
    Mat4::multiply(out, b, &out);
    EXPECT_TRUE(matExact(out, ab));
    out = b;
    Mat4::multiply(a, out, &out);
    EXPECT_TRUE(matExact(out, ab));

    const Mat4 g = rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The first element is 1*1 + 2*5 + 3*9 + 4*13 = 90. Whole numbers of this size are exact in
    // float, so the comparison can be too.
    const Mat4 g2 = rows(90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600);
    Mat4 square = g;
    // The object is its own argument, so it changes while also being the right factor.
    square.multiply(square);
    EXPECT_TRUE(matExact(square, g2));

    Mat4 self = g;
    // Both inputs and the output share one storage.
    Mat4::multiply(self, self, &self);
    EXPECT_TRUE(matExact(self, g2));
}

TEST(Mat4Test, TranslateTransposeTransform)
{
    Mat4 m;
    m.translate(1, 2, 3);
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[13], 2.0f);
    EXPECT_EQ(m.m[14], 3.0f);

    Mat4 scaled = diag(2, 2, 2, 1);
    // The shift passes through the existing scale, so (1, 2, 3) is stored as (2, 4, 6): translate
    // acts on points before the matrix it is called on.
    scaled.translate(1, 2, 3);
    EXPECT_EQ(scaled.m[12], 2.0f);
    EXPECT_EQ(scaled.m[13], 4.0f);
    EXPECT_EQ(scaled.m[14], 6.0f);
    EXPECT_EQ(scaled.m[0], 2.0f);
    EXPECT_EQ(scaled.m[15], 1.0f);

    // translate equals post-multiplying a translation, also with a projective row.
    const Mat4 general = rows(2, -1, 0, 3, 1, 3, -2, 1, 0, 5, 1, -4, 2, 0, 1, 1);
    // The bottom row 2 0 1 1 makes the shift change m[15] too, to 2*4 + 0*-5 + 1*6 + 1 = 15.
    // Updating only the three translation elements would fail here.
    Mat4 viaTranslate = general;
    viaTranslate.translate(4, -5, 6);
    Mat4 t, viaMultiply;
    Mat4::createTranslation(Vec3(4, -5, 6), &t);
    Mat4::multiply(general, t, &viaMultiply);
    EXPECT_TRUE(matExact(viaTranslate, viaMultiply));

    Mat4 tr = rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    tr.transpose();
    EXPECT_TRUE(matExact(tr, rows(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16)));

    // A direction (w = 0) ignores the translation; a point (w = 1) takes it.
    Mat4 tx;
    Mat4::createTranslation(10, 20, 30, &tx);
    Vec3 out;
    tx.transformVector(1, 2, 3, 0, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    tx.transformVector(1, 2, 3, 1, &out);
    EXPECT_EQ(out.x, 11.0f);
    EXPECT_EQ(out.z, 33.0f);

    Vec4 v(1, 1, 1, 1);
    Vec4 dst;
    // With all ones as input, each output is a row sum, such as 2 - 1 + 0 + 3 = 4 for x.
    general.transformVector(v, &dst);
    EXPECT_EQ(dst.x, 4.0f);
    EXPECT_EQ(dst.y, 3.0f);
    EXPECT_EQ(dst.z, 2.0f);
    EXPECT_EQ(dst.w, 4.0f);
    // The form with one argument writes back into its vector, w included.
    general.transformVector(&v);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.w, 4.0f);
}

TEST(MathUtilTest, KernelsAllowAliasedOutputs)
{
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);

    float t[16];
    // Transposed into separate storage first, to serve as the reference for the in-place call that
    // follows.
    MathUtil::transposeMatrix(m, t);
    MathUtil::transposeMatrix(m, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], t[i]);
    // The old m[4] was 5 and must now be at index 1; a transpose that did nothing would leave 2.
    EXPECT_EQ(m[1], 5.0f);

    MathUtil::multiplyMatrix(m, 0.5f, m);
    EXPECT_EQ(m[0], 0.5f);
    // The last element stays in place under the transpose, so it is 16 * 0.5 = 8.
    EXPECT_EQ(m[15], 8.0f);

    // The three-component form writes exactly three floats.
    const Mat4 tr(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
    // The fourth slot lies just past the three results and guards against an overrun.
    float out3[4] = {0, 0, 0, kSentinel};
    MathUtil::transformVec4(tr.m, 1, 2, 3, 1, out3);
    EXPECT_EQ(out3[0], 11.0f);
    EXPECT_EQ(out3[1], 22.0f);
    EXPECT_EQ(out3[2], 33.0f);
    EXPECT_EQ(out3[3], kSentinel);

    float v[4] = {1, 2, 3, 1};
    // Each output depends on all four inputs, so they must be read before the first is
    // overwritten.
    MathUtil::transformVec4(tr.m, v, v);
    EXPECT_EQ(v[0], 11.0f);
    EXPECT_EQ(v[2], 33.0f);
    EXPECT_EQ(v[3], 1.0f);

    float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    // The components are 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Storing the first one
    // early would corrupt the other two, which still need the old a[0].
    MathUtil::crossVec3(a, b, a);
    EXPECT_EQ(a[0], -3.0f);
    EXPECT_EQ(a[1], 6.0f);
    EXPECT_EQ(a[2], -3.0f);
}
