/*
 * Builds view, projection, rotation and translation matrices, and multiplies, inverts and takes
 * apart existing ones. The create functions write their result through dst, while products go to
 * the MathUtil kernels, which allow the output to be an input, so in-place calls work. The
 * determinant and the inverse are both built from Minors. decompose uses the determinant's sign to
 * detect a reflection, and getRotation is a call to decompose with the other outputs left out.
 */
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

#include "math/MathUtil.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace kite {

namespace {
// Smallest length or determinant that counts as non-zero.
constexpr float kTolerance = 2e-37f;
} // namespace

// The constexpr constructor makes this a compile-time constant, so other static initializers can
// read it in any order.
const Mat4 Mat4::IDENTITY;

Mat4::Mat4(const float* mat)
{
    // mat must hold 16 floats; sizeof(m) is the size of the member array, not of a pointer.
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    Vec3 upv(up);
    upv.normalize();

    // The z axis points from the target back to the eye, so the camera looks down its own -z. An
    // eye at (0, 0, 5) looking at the origin sees it at z = -5.
    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // up must not be parallel to the view direction: the cross product would then be zero and give
    // no side axis.
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* o = dst->m;
    // The axes go into the rows, which is the inverse of the camera's rotation; the last column
    // then brings the eye to the origin.
    o[0] = xaxis.x;
    o[1] = yaxis.x;
    o[2] = zaxis.x;
    o[3] = 0.0f;
    o[4] = xaxis.y;
    o[5] = yaxis.y;
    o[6] = zaxis.y;
    o[7] = 0.0f;
    o[8] = xaxis.z;
    o[9] = yaxis.z;
    o[10] = zaxis.z;
    o[11] = 0.0f;
    o[12] = -Vec3::dot(xaxis, eye);
    o[13] = -Vec3::dot(yaxis, eye);
    o[14] = -Vec3::dot(zaxis, eye);
    o[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst)
{
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst)
{
    // Degrees to radians, then halved: 60 degrees gives about 0.5236, and a factor of 1 / tan(30°)
    // = 1.732.
    const float theta = fieldOfView * 0.017453292f * 0.5f;
    const float halfPi = static_cast<float>(1.57079632679489661923);
    // At such angles the tangent is zero or unbounded. The early return gives no signal, so dst
    // should hold a usable matrix beforehand.
    if (std::fabs(std::fmod(static_cast<double>(theta), static_cast<double>(halfPi))) < static_cast<double>(1e-6f))
        return;

    const float fn = 1.0f / (zFarPlane - zNearPlane);
    const float factor = 1.0f / std::tan(theta);

    float* o = dst->m;
    std::memset(o, 0, sizeof(dst->m));
    o[0] = factor / aspectRatio;
    o[5] = factor;
    // Depth lands in -1..1 after the division by w. With near 1 and far 3, o[10] = -2 and o[14] =
    // -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    o[10] = -(zNearPlane + zFarPlane) * fn;
    // Makes w equal to -z, the distance in front of the camera.
    o[11] = -1.0f;
    o[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst)
{
    float* o = dst->m;
    std::memset(o, 0, sizeof(dst->m));
    // Each pair of bounds must differ, as its difference is a divisor. With left 0 and right 800,
    // o[0] = 0.0025 and o[12] = -1, so x = 800 maps to 1.
    o[0] = 2.0f / (right - left);
    o[5] = 2.0f / (top - bottom);
    o[10] = 2.0f / (zNearPlane - zFarPlane);
    o[12] = (left + right) / (left - right);
    o[13] = (top + bottom) / (bottom - top);
    o[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    o[15] = 1.0f;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    // The doubled products are correct for a unit quaternion only. A quarter turn about z has z =
    // w = 0.7071, so zz2 and wz2 are 1 and the x axis becomes (0, 1, 0).
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* o = dst->m;
    o[0] = 1.0f - yy2 - zz2;
    o[1] = xy2 + wz2;
    o[2] = xz2 - wy2;
    o[3] = 0.0f;

    o[4] = xy2 - wz2;
    o[5] = 1.0f - xx2 - zz2;
    o[6] = yz2 + wx2;
    o[7] = 0.0f;

    o[8] = xz2 + wy2;
    o[9] = yz2 - wx2;
    o[10] = 1.0f - xx2 - yy2;
    o[11] = 0.0f;

    o[12] = 0.0f;
    o[13] = 0.0f;
    o[14] = 0.0f;
    o[15] = 1.0f;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation) {
        translation->x = m[12];
        translation->y = m[13];
        translation->z = m[14];
    }

    if (!scale && !rotation)
        return true;

    // The columns are the images of the three axes, so their lengths are the scales. Shear has no
    // place in the outputs and is lost.
    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();

    // A reflection shows as a negative determinant; it is put on the z axis.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;

    if (scale) {
        scale->x = scaleX;
        scale->y = scaleY;
        scale->z = scaleZ;
    }

    if (!rotation)
        return true;

    // Must come before the divisions below; scaleZ may be negative here, hence the fabs.
    if (scaleX < kTolerance || scaleY < kTolerance || std::fabs(scaleZ) < kTolerance)
        return false;

    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    // Dividing by a negative scaleZ also turns the axis round, leaving a proper rotation: (0, 0,
    // -1) with scale -1 becomes (0, 0, 1).
    zaxis *= 1.0f / scaleZ;

    // For a rotation this sum is 4w². The identity gives 4, so s = 0.25 and w = 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    // Near a half turn w approaches zero and cannot be a divisor, so the branches below start from
    // the largest diagonal entry. A half turn about x has the diagonal 1, -1, -1: the sum is 0,
    // the next branch gets s = 0.25, and x = 1.
    if (trace > 1e-6f) {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    // On false the quaternion has not been written.
    return decompose(nullptr, rotation, nullptr);
}

namespace {

// The twelve 2×2 minors of the first two and the last two columns, from which both the
// determinant and the adjugate are built.
struct Minors
{
    // The a fields come from columns 0 and 1, the b fields from columns 2 and 3. Within each set
    // the row pairs run 01, 02, 03, 12, 13, 23.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14])
    {
    }

    // Each minor is multiplied by the one on the two other rows, with alternating signs set by the
    // row pair. The diagonal 2, 3, 4, 1 gives a0·b5 = 6·4 = 24.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

bool Mat4::inverse()
{
    const Minors k(m);
    const float det = k.determinant();
    if (std::fabs(det) <= kTolerance)
        return false;

    // Built aside because every entry reads the original m, which is overwritten only by the final
    // scaling with 1 / det.
    float adj[16];
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const
{
    // The result flag of inverse is dropped, so a caller that must notice a singular matrix calls
    // inverse itself.
    Mat4 mat(*this);
    mat.inverse();
    return mat;
}

void Mat4::multiply(const Mat4& mat)
{
    MathUtil::multiplyMatrix(m, mat.m, m);
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* dst)
{
    MathUtil::multiplyMatrix(a.m, b.m, dst->m);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    // Three floats suffice, because this overload of the kernel leaves out w; no perspective
    // division is done.
    float out[3];
    MathUtil::transformVec4(m, x, y, z, w, out);
    dst->x = out[0];
    dst->y = out[1];
    dst->z = out[2];
}

void Mat4::transformVector(Vec4* vector) const
{
    // Source and destination are the same object here, which works because the other overload
    // copies its input before writing.
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const
{
    const float in[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    MathUtil::transformVec4(m, in, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

// Columns 0 to 2 are read but not changed. With a scale of 2 and an x offset of 10, translating by
// 3 gives 10 + 2·3 = 16.
void Mat4::translate(float x, float y, float z)
{
    // Only the last column of this × translation differs from this.
    for (int r = 0; r < 4; ++r)
        m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

} // namespace kite
