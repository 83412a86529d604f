#pragma once

#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"

namespace kite::ui {
class Widget;
}

namespace studio {

class BinaryLoader;
class WidgetReaderProtocol;
struct stExpBinNode;

// The base of the two layout format readers (files of version 250 and above, and older ones). A
// format reader lives for one load.
class WidgetPropertiesReader : public kite::Ref
{
public:
    virtual kite::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& folder,
                                           const char* fileName) = 0;
    virtual kite::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kite::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, kite::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual kite::ui::Widget* createWidgetFromBinary(BinaryLoader* loader, stExpBinNode* rootNode,
                                                     const char* fileName) = 0;
    virtual kite::ui::Widget* widgetFromBinary(BinaryLoader* loader, stExpBinNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kite::ui::Widget* widget,
                                                BinaryLoader* loader, stExpBinNode* optionsNode) = 0;

    // The widget class an editor class name creates: old editor names map to their widgets.
    std::string getGUIClassName(const std::string& name);
    std::string getWidgetReaderClassName(const std::string& className);
    // The reader of the widget's own type; "WidgetReader" for a widget of no known type, empty for null.
    static std::string getWidgetReaderClassName(kite::ui::Widget* widget);
    kite::ui::Widget* createGUI(const std::string& className);
    WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& className);
    void setAnchorPointForWidget(kite::ui::Widget* widget, const rapidjson::Value& options);

protected:
    // Both format readers attach a built child the same way.
    void attachChild(kite::ui::Widget* parent, kite::ui::Widget* child);
    // The design size and the zero-size root rule shared by JSON and the container.
    void storeDesignSizeAndSizeRoot(const char* fileName, float designWidth, float designHeight,
                                    kite::ui::Widget* root);

    // Widgets nested deeper than this are not built, so a hostile file cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;

    std::string _filePath;
    int _depth = 0;
};

} // namespace studio
