#pragma once

#include <rapidjson/document.h>

namespace kite::ui {
class Widget;
}

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// What a UI layout reader asks of a widget class's reader: its properties from a layout's JSON
// options or from its options node in the binary container.
class WidgetReaderProtocol
{
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) = 0;
};

} // namespace studio
