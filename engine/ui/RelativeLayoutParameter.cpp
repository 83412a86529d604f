/*
 * Makes relative layout parameters and copies their settings. A clone instance starts blank;
 * copyProperties brings over the align and both names.
 */
#include "ui/RelativeLayoutParameter.h"

#include <new>

namespace kite::ui {

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return ktCreate(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another type gives only the base properties; the align and names here stay.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace kite::ui
