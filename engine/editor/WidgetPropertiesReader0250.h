#pragma once

#include "editor/WidgetPropertiesReader.h"

namespace studio {

// Reads layouts older than version 250 (or without a version): a fixed list of classes, each with
// its own old set of option keys, and no per-class readers. There is no binary form.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader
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

    virtual void setPropsForWidgetFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);

private:
    // The image path of an image key: a sheet frame name as written with "useMergedTexture",
    // otherwise below the file's folder; empty for an absent or empty name.
    std::string imagePath(const rapidjson::Value& options, const char* key, bool merged) const;
};

} // namespace studio
