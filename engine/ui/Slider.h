/*
 * Declares a widget that keeps a whole percent and draws it with two bar pictures and three ball
 * pictures, one for each press state. The loaders and setters record what was asked for, and the
 * protected overrides turn it into a layout when the base class calls them. The touch overrides
 * are the path by which listeners hear of a new percent. File names and texture types are kept
 * beside the renderers so that a clone can load the same pictures.
 */
#pragma once

#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite {

class Sprite;

namespace ui {

class Scale9Sprite;

// A horizontal slider: a bar, the filled part up to the percent, and a ball the finger drags.
// A drag must start on the ball.
class Slider : public Widget
{
public:
    enum class EventType
    {
        // The legacy and studio listeners receive this value as a plain int, so changing the
        // number changes what they see.
        ON_PERCENTAGE_CHANGED = 0
    };
    using SliderCallback = std::function<void(Ref*, EventType)>;
    // The old target-and-member-function form of the listener.
    using LegacySelector = void (Ref::*)(Ref*, int);

    Slider();
    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::LOCAL);
    // For the object factory.
    static Ref* createInstance();

    void loadBarTexture(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& name, TextureResType resType = TextureResType::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }

    // Values outside 0 to 100 are clamped, and listeners aren't told.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Replaces the earlier callback; an empty function turns it off.
    void addEventListener(const SliderCallback& callback) { _sliderEventCallback = callback; }
    // Added to the ball's scale while pressed, and used only when no pressed picture is loaded. A
    // new value shows from the next press.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // A true is ignored while scale-9 is on.
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    // Protected because the reference count decides the lifetime: owners call release, not delete.
    ~Slider() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void percentChangedEvent();
    // The percent a touch at this x (node space) sets.
    int percentAt(float x) const;
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    // Sizes of the pictures as loaded, before any stretch or crop.
    Size _barTextureSize;
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    // Stays 0 until the first fit. Until then percentAt gives 0 and setPercent puts the ball at x
    // 0.
    float _barLength = 0.f;
    int32_t _percent = 0;
    bool _scale9Enabled = false;
    // The last ignore-size choice that was accepted, handed to the helper when scale-9 is
    // switched.
    bool _prevIgnoreSize = true;
    float _zoomScale = 0.1f;
    float _sliderBallNormalTextureScaleX = 1.f;
    float _sliderBallNormalTextureScaleY = 1.f;
    // The names are kept for cloning. Those of the pressed and disabled balls also decide, by
    // being empty or not, how these states are shown.
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    // Not retained. Set only when a slider is cloned, and called only if the selector is set too.
    Ref* _sliderEventListener = nullptr;
    LegacySelector _sliderEventSelector = nullptr;
    SliderCallback _sliderEventCallback;
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    // Both start true, so the first adaptRenderers does a full fit even if nothing was loaded or
    // resized.
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

} // namespace ui
} // namespace kite
