#pragma once

#include "ui/LayoutManager.h"

namespace kite::ui {

// Stacks the elements from the top down.
class LinearVerticalLayoutManager : public LayoutManager
{
public:
    static LinearVerticalLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

} // namespace kite::ui
