/*
 * Turns an eye, a centre and an up vector into a look-at matrix and hands it to the target node as
 * its additional transform. The setters store a vector and rebuild the matrix at once. The orbit
 * runs on top of this: a start settles its angles in radians, then each update computes a new eye
 * from the progress and passes it to setEye, which reaches the node.
 */
#include "2d/ActionCamera.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "2d/ActionComposite.h"
#include "2d/Node.h"
#include "math/Mat4.h"

namespace kite {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.1415927f;

} // namespace

// ---- ActionCamera -------------------------------------------------------------

ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

ActionCamera* ActionCamera::clone() const
{
    return ktCreate(new (std::nothrow) ActionCamera());
}

ActionInterval* ActionCamera::reverse() const
{
    // The const_cast is harmless: ReverseTime::create only clones the action it is given and plays
    // the clone.
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform()
{
    // Before a start and after a stop the setters only store their vector.
    if (!_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    const Vec2& anchor = _target->getAnchorPointInPoints();
    const bool needsTranslation = anchor.x != 0.0f || anchor.y != 0.0f;

    Mat4 m;
    // Sandwiches the look-at between two translations so that it turns about the anchor point
    // instead of the node's origin; with a zero anchor both would do nothing.
    if (needsTranslation)
        m.translate(anchor.x, anchor.y, 0.0f);
    m.multiply(lookAt);
    if (needsTranslation)
        m.translate(-anchor.x, -anchor.y, 0.0f);
    _target->setAdditionalTransform(&m);
}

// ---- OrbitCamera --------------------------------------------------------------

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    return ktCreate(new (std::nothrow) OrbitCamera(), [&](OrbitCamera* camera) {
        return camera->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);
    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // A measured value replaces the NaN for good, so later starts, and clones made after this one,
    // reuse it instead of measuring again.
    if (std::isnan(_radius))
        _radius = r;
    if (std::isnan(_angleZ))
        _angleZ = zenith * kRadiansToDegrees;
    if (std::isnan(_angleX))
        _angleX = azimuth * kRadiansToDegrees;
    // Converted here and not at init, since a start angle may be NaN until now.
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t)
{
    // With radius 1, angleZ going from 0 by 90 and angleX 0, progress 0.5 puts the eye at about
    // (0.71, 0, 0.71) times FLT_EPSILON from the centre.
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;
    const float i = sinf(za) * cosf(xa) * r + _center.x;
    const float j = sinf(za) * sinf(xa) * r + _center.y;
    const float k = cosf(za) * r + _center.z;
    setEye(i, j, k);
}

// The inverse of the formula in update, with angles in radians. asinf only covers -90 to 90
// degrees, so a negative x is mirrored: an offset of (-1, 0, 0) gives an azimuth of 180 degrees.
void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const Vec3 d = _eye - _center;
    float r = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    float s = sqrtf(d.x * d.x + d.y * d.y);
    // An eye straight along z from the centre would divide 0 by 0; this way its azimuth is 0.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;
    *zenith = acosf(d.z / r);
    *azimuth = d.x < 0.0f ? kPi - asinf(d.y / s) : asinf(d.y / s);
    *newRadius = r / FLT_EPSILON;
}

} // namespace kite
