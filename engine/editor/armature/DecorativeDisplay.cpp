/*
 * Builds the entry from a non-throwing allocation that ktCreate receives together with init(), and
 * releases in the destructor whatever the entry still holds.
 */
#include "editor/armature/DecorativeDisplay.h"

#include <new>

namespace studio {

DecorativeDisplay* DecorativeDisplay::create()
{
    return kite::ktCreate(new (std::nothrow) DecorativeDisplay(), [](DecorativeDisplay* made) { return made->init(); });
}

DecorativeDisplay::~DecorativeDisplay()
{
    if (_display)
        _display->release();
    if (_displayData)
        _displayData->release();
    if (_colliderDetector)
        _colliderDetector->release();
}

} // namespace studio
