#pragma once

#include <string>

#include "base/Ref.h"

namespace studio {

// Scoped: the enumerator Armature would otherwise clash with the class of that name.
enum class DisplayType : int
{
    Sprite = 0,
    Armature = 1,
    Particle = 2,
    None = 3,
};

// What a bone can show; the kinds are SpriteDisplayData, ArmatureDisplayData and ParticleDisplayData.
class DisplayData : public kite::Ref
{
public:
    static DisplayData* create();
    // The texture name of a display: the name without its last extension.
    static std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;

    // Name and type.
    virtual void copy(DisplayData* displayData);

    DisplayType displayType = DisplayType::None;
    std::string displayName;
};

} // namespace studio
