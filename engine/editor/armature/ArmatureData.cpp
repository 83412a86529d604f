/*
 * Creates skeleton records and keeps their bones in a map keyed by name.
 */
#include "editor/armature/ArmatureData.h"

#include <new>

namespace studio {

ArmatureData* ArmatureData::create()
{
    return kite::ktCreate(new (std::nothrow) ArmatureData(), [](ArmatureData* data) { return data->init(); });
}

bool ArmatureData::init()
{
    return true;
}

void ArmatureData::addBoneData(BoneData* boneData)
{
    // The key is the bone's name at this moment, so set it before adding.
    bones.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName)
{
    return bones.at(boneName);
}

} // namespace studio
