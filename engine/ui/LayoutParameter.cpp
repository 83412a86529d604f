/*
 * Builds and copies the base layout parameter; clone fixes the order of steps and leaves the class
 * and the fields to virtual calls.
 */
#include "ui/LayoutParameter.h"

#include <new>

namespace kite::ui {

LayoutParameter* LayoutParameter::create()
{
    return ktCreate(new (std::nothrow) LayoutParameter());
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* made = createCloneInstance();
    // Both calls are virtual, so a derived parameter is copied whole through a base pointer.
    if (made)
        made->copyProperties(this);
    return made;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model)
        _margin = model->_margin;
}

} // namespace kite::ui
