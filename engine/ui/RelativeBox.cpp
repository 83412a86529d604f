/*
 * Creates layouts whose type is set to RELATIVE during init, with an optional starting size.
 */
#include "ui/RelativeBox.h"

#include <new>

namespace kite::ui {

RelativeBox* RelativeBox::create()
{
    return ktCreate(new (std::nothrow) RelativeBox(), [](RelativeBox* made) { return made->init(); });
}

RelativeBox* RelativeBox::create(const Size& size)
{
    return ktCreate(new (std::nothrow) RelativeBox(), [&size](RelativeBox* made) { return made->initWithSize(size); });
}

bool RelativeBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size)
{
    // The base has to be initialised before the size is set; a failure there is passed on.
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

} // namespace kite::ui
