/*
 * Declares the reference-counted parameter a widget carries for its layout, with a type tag and a
 * clone split into two virtual steps.
 */
#pragma once

#include "base/Ref.h"
#include "ui/Margin.h"

namespace kite::ui {

// How a layout places one widget; the base carries only the margin.
class LayoutParameter : public Ref
{
public:
    enum class Type
    {
        NONE = 0,
        LINEAR,
        RELATIVE
    };

    LayoutParameter() = default;
    static LayoutParameter* create();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    LayoutParameter* clone();
    // A derived class overrides this together with copyProperties; otherwise clone yields a plain
    // base parameter.
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    ~LayoutParameter() override = default;

    Margin _margin;
    // Derived constructors set this; there is no public setter.
    Type _layoutParameterType = Type::NONE;
};

} // namespace kite::ui
