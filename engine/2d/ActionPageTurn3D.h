#pragma once

#include "2d/ActionGrid.h"

namespace kite {

// Curls the picture like a page turned from its bottom-right corner around a cone whose apex
// sinks down the left side. Draws with depth testing so the curl hides what lies behind it.
class PageTurn3D : public Grid3DAction
{
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float time) override;

protected:
    PageTurn3D() = default;
};

} // namespace kite
