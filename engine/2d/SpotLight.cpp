/*
 * Builds a cone-shaped light by passing its values through the same setters later changes use, so
 * each angle and its cosine are written together; an angle of 0 gives a cosine of 1, as the field
 * defaults do.
 */
#include "2d/SpotLight.h"

#include <cmath>
#include <new>

namespace kite {

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    return ktCreate(new (std::nothrow) SpotLight(), [&](SpotLight* light) {
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
    });
}

void SpotLight::setInnerAngle(float angle)
{
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

} // namespace kite
