#pragma once

#include "ui/Layout.h"

namespace kite::ui {

// Lines its children up from the left. Its clone is a plain layout of the same type.
class HBox : public Layout
{
public:
    HBox() = default;
    static HBox* create();
    static HBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

} // namespace kite::ui
