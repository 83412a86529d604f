#pragma once

namespace kite {

class Vec3;
class Vec4;
class Quaternion;

// A 4×4 matrix of floats stored column-major: row r, column c is m[c * 4 + r]. It transforms
// column vectors (M × v), and A × B applies B first.
class Mat4
{
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    // The values come row by row and are stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                   float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }

    // Copies 16 floats already in column-major order.
    explicit Mat4(const float* mat);

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, Mat4* dst);

    // fieldOfView is in degrees. A field of view whose half angle is a multiple of 90 degrees
    // leaves dst untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                            float zFarPlane, Mat4* dst);

    // The rotation of a unit quaternion.
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    // Splits into scale, rotation and translation; any output may be null. False when the
    // rotation was asked for but an axis is degenerate (scale and translation are still written).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    float determinant() const;

    // Inverts in place; false, leaving the matrix as it was, when it is singular.
    bool inverse();
    // An inverted copy; a singular matrix comes back unchanged.
    Mat4 getInversed() const;

    // this = this × mat
    void multiply(const Mat4& mat);
    // dst = a × b; dst may be a or b.
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst);

    // dst = the x, y, z of this × (x, y, z, w); a point passes w = 1.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    // this = this × translation(x, y, z)
    void translate(float x, float y, float z);
    void transpose();

    static const Mat4 IDENTITY;
};

} // namespace kite
