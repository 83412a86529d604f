#pragma once

#include "base/Ref.h"

namespace kite::ui {

class LayoutProtocol;

// Places the elements of a layout; lives for one layout pass and never resizes anything.
class LayoutManager : public Ref
{
public:
    ~LayoutManager() override = default;

    virtual void doLayout(LayoutProtocol* layout) = 0;
};

} // namespace kite::ui
