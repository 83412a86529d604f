#pragma once

#include "2d/MenuItemLabel.h"

namespace kite {

// Known to scripts by name only; nothing makes one.
class MenuItemAtlasFont : public MenuItemLabel
{
protected:
    MenuItemAtlasFont() = default;
    ~MenuItemAtlasFont() override = default;
};

} // namespace kite
