#pragma once

#include "2d/Node.h"

namespace kite {

enum class LightType
{
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3
};

// A light is a node that registers itself with its scene while it is in it. Its colour is the node
// colour, its position the node position and its direction the node's negative Z axis.
class BaseLight : public Node
{
public:
    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The bit matched against a mesh's light mask.
    void setLightFlag(unsigned int flag) { _lightFlag = flag; }
    unsigned int getLightFlag() const { return _lightFlag; }

    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;
    ~BaseLight() override = default;

    // Turns the node so that its negative Z axis points along the direction.
    void setRotationFromDirection(const Vec3& direction);
    // The negative Z axis of the node, in its parent's space and in the world.
    Vec3 directionInParent() const;
    Vec3 directionInWorld() const;

    float _intensity = 1.f;
    unsigned int _lightFlag = 1;
    bool _enabled = true;
};

} // namespace kite
