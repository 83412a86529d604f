#include "2d/PointLight.h"

#include <new>

namespace kite {

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    PointLight* light = new (std::nothrow) PointLight();
    if (!light)
        return nullptr;
    light->setPosition3D(position);
    light->setColor(color);
    light->_range = range;
    light->autorelease();
    return light;
}

} // namespace kite
