#pragma once

#include <rapidjson/document.h>

namespace kite::ui {
class Widget;
}

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// What the layout reader calls on a widget's reader: the widget's "options" from a JSON layout, or
// its "options" node from the binary container, where every value is a text.
class WidgetReaderProtocol
{
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* optionsNode) = 0;
};

} // namespace studio
