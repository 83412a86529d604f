#pragma once

#include "editor/armature/DisplayData.h"

namespace studio {

// A nested armature: displayName names the armature data to instantiate.
class ArmatureDisplayData : public DisplayData
{
public:
    static ArmatureDisplayData* create();

    ArmatureDisplayData() { displayType = DisplayType::Armature; }
};

} // namespace studio
