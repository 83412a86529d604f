#pragma once

#include <string>

#include "base/Map.h"
#include "editor/armature/BoneData.h"

namespace studio {

// From this data version on, key frames are relative to the bone's setup pose.
constexpr float CombinedDataVersion = 0.3f;

// An armature's skeleton: its bones by name.
class ArmatureData : public kite::Ref
{
public:
    static ArmatureData* create();

    ArmatureData() = default;

    virtual bool init();
    // Replaces an earlier bone of the same name.
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    kite::Map<std::string, BoneData*> bones;
    float dataVersion = 0.1f;
};

} // namespace studio
