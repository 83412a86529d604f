/*
 * Fills and queries an armature's movements: a map answers lookups by name, while a separate list
 * keeps each added name in order, so that a movement index can be turned into a name.
 */
#include "editor/armature/AnimationData.h"

#include <new>

namespace studio {

AnimationData* AnimationData::create()
{
    return kite::ktCreate(new (std::nothrow) AnimationData(), [](AnimationData* data) { return data->init(); });
}

bool AnimationData::init()
{
    return true;
}

void AnimationData::addMovement(MovementData* movData)
{
    movements.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName)
{
    return movements.at(movementName);
}

ssize_t AnimationData::getMovementCount()
{
    return static_cast<ssize_t>(movements.size());
}

} // namespace studio
