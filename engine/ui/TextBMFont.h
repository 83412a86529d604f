/*
 * Declares a text widget that keeps its font name and string beside the inner label that draws
 * them.
 */
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite {
class Label;
}

namespace kite::ui {

// Text in a bitmap font (.fnt), stretched to the widget's size unless ignore-size is on.
class TextBMFont : public Widget
{
public:
    TextBMFont();
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    // For the object factory.
    static Ref* createInstance();

    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // Returns the widget's own copy of the text rather than asking the label.
    const std::string& getString() const { return _stringValue; }
    ssize_t getStringLength() const;

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    ~TextBMFont() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelBMFontScaleChangedWithSize();

    Label* _labelBMFontRenderer = nullptr;
    // Turns true at the first non-empty font name and is not lowered again; until then setString
    // leaves the widget's size alone.
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    // Starts true so that the first adaptRenderers call fits the label.
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace kite::ui
