#pragma once

#include "2d/BaseLight.h"

namespace kite {

// Light from the node's position in every direction, reaching as far as its range.
class PointLight : public BaseLight
{
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }

protected:
    PointLight() = default;
    ~PointLight() override = default;

    float _range = 0.f;
};

} // namespace kite
