#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace kite {
class Ref;
}

namespace studio {

// What a custom node class offers the node-tree loader: the functions behind the callback names
// its file's widgets carry. An empty function means it has none under that name.
class WidgetCallBackHandlerProtocol
{
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual kite::ui::Widget::TouchCallback touchCallbackByName(const std::string& callbackName) = 0;
    virtual kite::ui::Widget::ClickCallback clickCallbackByName(const std::string& callbackName) = 0;
    virtual kite::ui::Widget::StudioEventCallback eventCallbackByName(const std::string& callbackName) = 0;
};

} // namespace studio
