/*
 * Builds an HBox: each create() runs one init chain, where Layout::init() must succeed before the
 * type is set to HORIZONTAL and, if given, the size is applied.
 */
#include "ui/HBox.h"

#include <new>

namespace kite::ui {

HBox* HBox::create()
{
    return ktCreate(new (std::nothrow) HBox(), [](HBox* made) { return made->init(); });
}

HBox* HBox::create(const Size& size)
{
    return ktCreate(new (std::nothrow) HBox(), [&size](HBox* made) { return made->initWithSize(size); });
}

bool HBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

} // namespace kite::ui
