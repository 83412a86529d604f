#pragma once

#include "editor/armature/DisplayData.h"

namespace studio {

// A particle system: displayName is its property-list file.
class ParticleDisplayData : public DisplayData
{
public:
    static ParticleDisplayData* create();

    ParticleDisplayData() { displayType = DisplayType::Particle; }
};

} // namespace studio
