/*
 * Makes an AmbientLight and gives it its colour before handing it out.
 */
#include "2d/AmbientLight.h"

#include <new>

namespace kite {

AmbientLight* AmbientLight::create(const Color3B& color)
{
    return ktCreate(new (std::nothrow) AmbientLight(), [&](AmbientLight* light) { light->setColor(color); });
}

} // namespace kite
