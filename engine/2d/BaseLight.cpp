/*
 * Turns a direction into node rotation and back, and adds the light to its scene's list on
 * entering and takes it out on exiting.
 */
#include "2d/BaseLight.h"

#include <algorithm>
#include <cmath>

#include "2d/Scene.h"

namespace kite {

namespace {
constexpr float kRadToDeg = 57.2957802f;

Vec3 negatedZAxis(const Mat4& m)
{
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}
} // namespace

void BaseLight::setRotationFromDirection(const Vec3& direction)
{
    const float projectedLength = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float rotationY = std::atan2(-direction.x, -direction.z);
    // Pitch is measured against the horizontal length, so direction needs no unit length: (0, -1,
    // -1) gives a length of 1, yaw 0 and pitch -45 degrees.
    const float rotationX = -std::atan2(-direction.y, projectedLength);
    setRotation3D(Vec3(rotationX * kRadToDeg, rotationY * kRadToDeg, 0.f));
}

Vec3 BaseLight::directionInParent() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 BaseLight::directionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

void BaseLight::onEnter()
{
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        // A light already listed is not added twice.
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit()
{
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        lights.erase(std::remove(lights.begin(), lights.end(), this), lights.end());
    }
    Node::onExit();
}

} // namespace kite
