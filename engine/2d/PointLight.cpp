/*
 * Builds a point light in one step, giving the new node its position, colour and range.
 */
#include "2d/PointLight.h"

#include <new>

namespace kite {

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    return ktCreate(new (std::nothrow) PointLight(), [&](PointLight* light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
    });
}

} // namespace kite
