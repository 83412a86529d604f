#pragma once

#include <string>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite::ui {

// A line or block of text in a system font or a TrueType file. In ignore-size mode the widget
// takes the text's size; otherwise the text wraps inside the widget and is stretched to fill it.
class Text : public Widget
{
public:
    enum class Type
    {
        SYSTEM = 0,
        TTF = 1
    };

    Text();
    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, int fontSize);
    // For the object factory.
    static Ref* createInstance();

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    // A name that is an existing file is a TrueType font; any other is a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType text only.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);

    virtual Size getAutoRenderSize();
    virtual bool init(const std::string& textContent, const std::string& fontName, int fontSize);
    bool init() override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    ~Text() override;

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelScaleChangedWithSize();
    // The widget's size follows the label's and the label is fitted again at the next visit.
    void labelChanged();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace kite::ui
