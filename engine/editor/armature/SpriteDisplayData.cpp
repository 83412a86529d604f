/*
 * Creates and copies sprite display data.
 */
#include "editor/armature/SpriteDisplayData.h"

#include <new>

namespace studio {

SpriteDisplayData* SpriteDisplayData::create()
{
    return kite::ktCreate(new (std::nothrow) SpriteDisplayData());
}

void SpriteDisplayData::copy(DisplayData* displayData)
{
    DisplayData::copy(displayData);
    // The cast fails for another kind of display, and skinData then keeps its old values.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData))
        skinData.copy(&sprite->skinData);
}

} // namespace studio
