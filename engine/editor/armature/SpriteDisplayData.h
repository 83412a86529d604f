#pragma once

#include "editor/armature/BaseData.h"
#include "editor/armature/DisplayData.h"

namespace studio {

// A sprite display: displayName is a sprite frame or image name.
class SpriteDisplayData : public DisplayData
{
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = DisplayType::Sprite; }

    // Name and type, and the skin transform when the other is a sprite display too.
    void copy(DisplayData* displayData) override;

    // The skin's transform relative to its bone.
    BaseData skinData;
};

} // namespace studio
