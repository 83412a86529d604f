#pragma once

#include "ui/Layout.h"

namespace kite::ui {

// Stacks its children from the top down. Its clone is a plain layout of the same type.
class VBox : public Layout
{
public:
    static VBox* create();
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    VBox() = default;
};

} // namespace kite::ui
