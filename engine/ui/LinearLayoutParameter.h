/*
 * Adds a gravity to the base parameter and tags it LINEAR, so the row and column layouts can
 * recognize it by a cast.
 */
#pragma once

#include "ui/LayoutParameter.h"

namespace kite::ui {

// Margin and gravity for the horizontal and vertical layouts.
class LinearLayoutParameter : public LayoutParameter
{
public:
    enum class LinearGravity
    {
        NONE = 0,
        LEFT,
        TOP,
        RIGHT,
        BOTTOM,
        CENTER_VERTICAL,
        CENTER_HORIZONTAL
    };

    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }
    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    // NONE falls into the layouts' default case: top in a row, left in a column.
    LinearGravity _linearGravity = LinearGravity::NONE;
};

} // namespace kite::ui
