/*
 * Files a movement's tracks under their bones' names.
 */
#include "editor/armature/MovementData.h"

#include <new>

namespace studio {

MovementData* MovementData::create()
{
    return kite::ktCreate(new (std::nothrow) MovementData(), [](MovementData* data) { return data->init(); });
}

bool MovementData::init()
{
    return true;
}

void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    // The key is read from the track here, so its name must be set before it is added.
    boneMovements.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName)
{
    return boneMovements.at(boneName);
}

} // namespace studio
