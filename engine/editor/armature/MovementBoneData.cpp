/*
 * Holds a bone's key frames in the order they are added. Nothing here sorts them, so frames must
 * arrive by ascending frameIndex.
 */
#include "editor/armature/MovementBoneData.h"

#include <new>

namespace studio {

MovementBoneData* MovementBoneData::create()
{
    return kite::ktCreate(new (std::nothrow) MovementBoneData(), [](MovementBoneData* data) { return data->init(); });
}

bool MovementBoneData::init()
{
    return true;
}

void MovementBoneData::addFrameData(FrameData* frameData)
{
    frames.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index)
{
    if (index < 0 || index >= frames.size())
        return nullptr;
    return frames.at(index);
}

} // namespace studio
