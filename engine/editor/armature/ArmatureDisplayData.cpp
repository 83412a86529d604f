/*
 * Allocates nested-armature display records, handing ktCreate a null when memory runs out.
 */
#include "editor/armature/ArmatureDisplayData.h"

#include <new>

namespace studio {

ArmatureDisplayData* ArmatureDisplayData::create()
{
    return kite::ktCreate(new (std::nothrow) ArmatureDisplayData());
}

} // namespace studio
