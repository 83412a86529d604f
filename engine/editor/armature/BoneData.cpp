/*
 * Holds a bone's setup record and its display list, in which a display is found by its position.
 */
#include "editor/armature/BoneData.h"

#include <new>

namespace studio {

BoneData* BoneData::create()
{
    return kite::ktCreate(new (std::nothrow) BoneData(), [](BoneData* data) { return data->init(); });
}

bool BoneData::init()
{
    return true;
}

void BoneData::addDisplayData(DisplayData* displayData)
{
    displays.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index)
{
    // Valid indices run from 0 to size − 1.
    if (index < 0 || index >= displays.size())
        return nullptr;
    return displays.at(index);
}

} // namespace studio
