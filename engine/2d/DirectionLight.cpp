/*
 * Creates a light whose direction is kept as the node's rotation, then gives it its colour.
 */
#include "2d/DirectionLight.h"

#include <new>

namespace kite {

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    return ktCreate(new (std::nothrow) DirectionLight(), [&](DirectionLight* light) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
    });
}

} // namespace kite
