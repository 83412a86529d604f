/*
 * Keeps, for each of the three looks, a renderer, cap insets, a natural picture size, a loaded
 * flag and a dirty flag. Loading sets the sizes and flags, adaptRenderers uses them to fit the
 * pictures, and the press state overrides read the results. The public setters can be called in
 * any order once init has succeeded, though cap insets are applied against the size of the picture
 * loaded at that moment.
 */
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite {

class Label;
class SpriteFrame;

namespace ui {

class Scale9Sprite;

// A touchable widget with a normal, a pressed and a disabled picture and an optional title over
// them. While pressed the picture and the title grow by the zoom scale.
class Button : public Widget
{
public:
    Button();
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    // For the object factory.
    static Ref* createInstance();

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    // Also offers the picture's size to the widget, which the pressed and disabled loaders do not.
    // As with those, an empty name changes nothing.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(SpriteFrame* frame);
    void loadTextureDisabled(SpriteFrame* frame);

    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Matters only with a pressed picture loaded; without one a press zooms the normal picture
    // regardless. Takes effect at the next press state change.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    // An amount added to the scale, so 0.1 takes a picture at scale 1 to 1.1, and 0 turns the zoom
    // off.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_titleFontSize); }
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    Label* getTitleRenderer() const { return _titleRenderer; }

    // The size recorded when the normal picture was loaded; getNormalSize also takes the title
    // into account.
    virtual Size getNormalTextureSize() const { return _normalTextureSize; }
    virtual Size getNormalSize() const;

    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage = "",
                      const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    static ObjectFactory::TInfo __Type;

protected:
    ~Button() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void createTitleRenderer();
    void setupNormalTexture();
    void setupPressedTexture();
    void setupDisabledTexture();
    void updateContentSize();
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();

    // Tells which label calls apply to the title, since TTF and system fonts set their size and
    // name through different ones.
    enum class TitleFont
    {
        SYSTEM = 0,
        TTF = 1
    };

    // Plain pointers that hold no reference of their own; initRenderer creates the three sprites
    // and hands them to addRenderer.
    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    // Null until a title setter first needs it, so code reading it has to check.
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    // The last value accepted by ignoreContentAdaptWithSize, handed to the helper when nine-patch
    // mode is switched.
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    // Natural sizes of the pictures, unaffected by stretching, so that each fit starts from the
    // same base.
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    // Scales that fit the pictures to the widget, without any press zoom. The handlers return to
    // these when a press ends.
    float _normalTextureScaleXInSize = 1.f;
    float _normalTextureScaleYInSize = 1.f;
    float _pressedTextureScaleXInSize = 1.f;
    float _pressedTextureScaleYInSize = 1.f;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    // These start true so that the first adaptRenderers call fits all three pictures.
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    // Whole number applied whenever the font changes, and the size a clone receives.
    int32_t _titleFontSize = 10;
    TitleFont _titleFont = TitleFont::SYSTEM;
};

} // namespace ui
} // namespace kite
