/*
 * Builds a Layout whose type is set to vertical once the base init succeeds; the sized variant
 * runs that same init first and applies the content size afterwards.
 */
#include "ui/VBox.h"

#include <new>

namespace kite::ui {

VBox* VBox::create()
{
    return ktCreate(new (std::nothrow) VBox(), [](VBox* made) { return made->init(); });
}

VBox* VBox::create(const Size& size)
{
    return ktCreate(new (std::nothrow) VBox(), [&size](VBox* made) { return made->initWithSize(size); });
}

bool VBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

} // namespace kite::ui
