#pragma once

namespace kite::ui {

class LayoutParameter;

// What a layout manager asks of each element it places.
class LayoutParameterProtocol
{
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace kite::ui
