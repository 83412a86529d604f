#pragma once

#include "2d/BaseLight.h"

namespace kite {

// Light of one colour everywhere, from no direction.
class AmbientLight : public BaseLight
{
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
    ~AmbientLight() override = default;
};

} // namespace kite
