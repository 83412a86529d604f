/*
 * Handles the name and type every display kind shares.
 */
#include "editor/armature/DisplayData.h"

#include <new>

namespace studio {

DisplayData* DisplayData::create()
{
    return kite::ktCreate(new (std::nothrow) DisplayData());
}

std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    // Only the last extension goes: "hero.arm.png" gives "hero.arm", and a name without a dot
    // comes back whole.
    const size_t dot = displayName.find_last_of('.');
    if (dot == std::string::npos)
        return displayName;
    return displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData)
{
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

} // namespace studio
