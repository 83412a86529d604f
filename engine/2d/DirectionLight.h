#pragma once

#include "2d/BaseLight.h"

namespace kite {

// Light from one direction, everywhere alike.
class DirectionLight : public BaseLight
{
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // In the parent's space.
    Vec3 getDirection() const { return directionInParent(); }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }

protected:
    DirectionLight() = default;
    ~DirectionLight() override = default;
};

} // namespace kite
