#pragma once

#include "2d/BaseLight.h"

namespace kite {

// A cone of light from the node's position along its direction. Angles are in radians; each is
// kept together with its cosine.
class SpotLight : public BaseLight
{
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // In the parent's space.
    Vec3 getDirection() const { return directionInParent(); }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight() = default;
    ~SpotLight() override = default;

    float _range = 0.f;
    float _innerAngle = 0.f;
    float _cosInnerAngle = 1.f;
    float _outerAngle = 0.f;
    float _cosOuterAngle = 1.f;
};

} // namespace kite
