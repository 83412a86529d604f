#pragma once

#include "editor/WidgetPropertiesReader.h"

namespace studio {

// Reads layouts of version 250 and above, in JSON and in the binary container: each widget is
// created by class name and its properties applied by the reader registered for that class.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader
{
public:
    kite::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& folder,
                                   const char* fileName) override;
    kite::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kite::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, kite::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    kite::ui::Widget* createWidgetFromBinary(BinaryLoader* loader, stExpBinNode* rootNode,
                                             const char* fileName) override;
    kite::ui::Widget* widgetFromBinary(BinaryLoader* loader, stExpBinNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kite::ui::Widget* widget, BinaryLoader* loader,
                                        stExpBinNode* optionsNode) override;
    // Custom widgets in the container go through the JSON callback with their "customProperty" text.
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string& className, kite::ui::Widget* widget,
                                                      BinaryLoader* loader, stExpBinNode* node);
};

} // namespace studio
