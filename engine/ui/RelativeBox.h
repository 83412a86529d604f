#pragma once

#include "ui/Layout.h"

namespace kite::ui {

// Places its children against itself or against each other. Its clone is a plain layout of the same type.
class RelativeBox : public Layout
{
public:
    RelativeBox() = default;
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

} // namespace kite::ui
