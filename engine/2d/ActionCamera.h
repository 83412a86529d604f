#pragma once

#include "2d/Action.h"
#include "math/Vec3.h"

namespace kite {

class Node;

// Gives its target an extra view transform: a look-at from the eye towards the centre, applied
// around the target's anchor point. The transform stays on the node after the action ends.
class ActionCamera : public ActionInterval
{
public:
    ActionCamera();
    ~ActionCamera() override = default;

    // Each setter rewrites the target's transform when there is a target.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

    void startWithTarget(Node* target) override;
    // A new camera with the default vectors: nothing of this one is copied.
    ActionCamera* clone() const override;
    // A clone played backwards.
    ActionInterval* reverse() const override;

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the eye over a sphere around the centre: radius, zenith and azimuth each from a start
// value by a delta, angles in degrees. A NaN start value is measured from the eye at the first
// start. The radius counts in units of FLT_EPSILON.
class OrbitCamera : public ActionCamera
{
public:
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                               float deltaAngleX);

    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    OrbitCamera() = default;
    ~OrbitCamera() override = default;
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace kite
