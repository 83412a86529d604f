#include "2d/DirectionLight.h"

#include <new>

namespace kite {

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    DirectionLight* light = new (std::nothrow) DirectionLight();
    if (!light)
        return nullptr;
    light->setRotationFromDirection(direction);
    light->setColor(color);
    light->autorelease();
    return light;
}

} // namespace kite
