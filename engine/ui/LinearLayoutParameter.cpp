/*
 * Creates linear parameters and extends the base clone steps with the gravity.
 */
#include "ui/LinearLayoutParameter.h"

#include <new>

namespace kite::ui {

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return ktCreate(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another type has still given its margin above; the gravity here then stays
    // unchanged.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

} // namespace kite::ui
