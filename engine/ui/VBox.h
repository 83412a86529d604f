#pragma once

#include "ui/Layout.h"

namespace kite::ui {

// Stacks its children from the top down. Its clone is a plain layout of the same type.
class VBox : public Layout
{
public:
    VBox() = default;
    static VBox* create();
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

} // namespace kite::ui
