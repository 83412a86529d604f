#pragma once

#include "ui/LayoutManager.h"

namespace kite::ui {

// Lines the elements up from the left.
class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    static LinearHorizontalLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

} // namespace kite::ui
