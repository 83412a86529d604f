#include "2d/AmbientLight.h"

#include <new>

namespace kite {

AmbientLight* AmbientLight::create(const Color3B& color)
{
    AmbientLight* light = new (std::nothrow) AmbientLight();
    if (!light)
        return nullptr;
    light->setColor(color);
    light->autorelease();
    return light;
}

} // namespace kite
