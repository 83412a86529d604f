/*
 * Turns a touch on the ball into a whole percent from 0 to 100, shows it as the ball's position
 * and the width of the filled part, and tells the listeners. A touch goes through percentAt,
 * setPercent and percentChangedEvent in that order; code that calls setPercent itself changes the
 * picture without telling a listener. Loading a bar picture, switching scale-9 or resizing raises
 * dirty flags, and adaptRenderers later fits the pictures to the content size. That fit also sets
 * _barLength, on which percentAt and setPercent both rely, and normally ends by applying the
 * stored percent again.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <new>

#include "2d/Sprite.h"
#include "platform/Touch.h"
#include "ui/Scale9Sprite.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create sliders by name only.
extern "C" {
// A const at namespace scope has internal linkage in C++, even inside these braces, so this
// declaration is what lets the linker see the symbol.
extern const char kite_ui_keep_Slider;
const char kite_ui_keep_Slider = 0;
}

namespace kite::ui {

// The object factory knows the class by this name, so changing it breaks code that creates sliders
// by name.
ObjectFactory::TInfo Slider::__Type("Slider", &Slider::createInstance);

Slider::Slider()
{
    setTouchEnabled(true);
}

Slider::~Slider() = default;

Slider* Slider::create()
{
    return ktCreate(new (std::nothrow) Slider(), [](Slider* made) { return made->init(); });
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType)
{
    return ktCreate(new (std::nothrow) Slider(), [&](Slider* made) {
        // The loaders below use renderers that init has to build first, so a failed init must stop
        // here. An empty name isn't a failure: its loader returns at once and that picture stays
        // unset.
        if (!made->init())
            return false;
        made->loadBarTexture(barTextureName, resType);
        made->loadSlidBallTextureNormal(normalBallTextureName, resType);
        return true;
    });
}

Ref* Slider::createInstance()
{
    return create();
}

bool Slider::init()
{
    return Widget::init();
}

void Slider::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of the left edge, so a change of width moves the right end of the
    // filled part and leaves its start in place.
    _progressBarRenderer->setAnchorPoint(Vec2(0.f, 0.5f));
    addRenderer(_barRenderer, -2, -1, "bar renderer");
    addRenderer(_progressBarRenderer, -2, -1, "progress bar renderer");

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // The three ball pictures hang under one node, so setPercent moves them together and a press
    // state can swap them without placing them again.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    keepPart(_slidBallNormalRenderer, "ball's normal renderer");
    keepPart(_slidBallPressedRenderer, "ball's pressed renderer");
    keepPart(_slidBallDisabledRenderer, "ball's disabled renderer");
    // Cascading carries the slider's color and opacity through this plain node to the ball
    // pictures.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addRenderer(_slidBallRenderer, -1, -1, "ball renderer");
}

void Slider::loadBarTexture(const std::string& name, TextureResType resType)
{
    // An empty name keeps the current picture; it doesn't clear it.
    if (name.empty())
        return;
    _textureFile = name;
    _barTexType = resType;
    detail::loadTextureInto(_barRenderer, name, resType);
    updateChildrenDisplayedRGBA();
    _barRendererAdaptDirty = true;
    // A new bar picture can change the content size, and the filled part is fitted to that size
    // too.
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
    // The unstretched size, kept as the base from which the bar is later stretched to the content
    // size.
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType resType)
{
    if (name.empty())
        return;
    _progressBarTextureFile = name;
    _progressBarTexType = resType;
    detail::loadTextureInto(_progressBarRenderer, name, resType);
    updateChildrenDisplayedRGBA();
    // Set again after each load, so that the fill still starts at its left edge.
    _progressBarRenderer->setAnchorPoint(Vec2(0.f, 0.5f));
    // Read while the new picture is still whole: setPercent crops from this full width.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

// Each name is handled by itself, so an empty one skips its own picture and the others still load.
void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType resType)
{
    loadSlidBallTextureNormal(normal, resType);
    loadSlidBallTexturePressed(pressed, resType);
    loadSlidBallTextureDisabled(disabled, resType);
}

void Slider::loadSlidBallTextureNormal(const std::string& name, TextureResType resType)
{
    if (name.empty())
        return;
    _slidBallNormalTextureFile = name;
    _ballNTexType = resType;
    detail::loadTextureInto(_slidBallNormalRenderer, name, resType);
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTexturePressed(const std::string& name, TextureResType resType)
{
    if (name.empty())
        return;
    _slidBallPressedTextureFile = name;
    _ballPTexType = resType;
    detail::loadTextureInto(_slidBallPressedRenderer, name, resType);
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTextureDisabled(const std::string& name, TextureResType resType)
{
    if (name.empty())
        return;
    _slidBallDisabledTextureFile = name;
    _ballDTexType = resType;
    detail::loadTextureInto(_slidBallDisabledRenderer, name, resType);
    updateChildrenDisplayedRGBA();
}

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    // Stored before the calls below, because both cap-inset setters pass this member to their
    // helper.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    detail::switchIgnoreSizeForScale9(this, enabled, _prevIgnoreSize);
    // The stored insets go through their setters again, this time under the new mode.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

// Keeps what the helper returns, not the argument, so the getter and a later setScale9Enabled work
// with that result.
void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    _capInsetsBarRenderer =
        detail::applyCapInsets(_barRenderer, _scale9Enabled, capInsets, _barRenderer->getContentSize());
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer =
        detail::applyCapInsets(_progressBarRenderer, _scale9Enabled, capInsets, _progressBarRenderer->getContentSize());
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // A scale-9 slider is fitted to a given size, so a request to follow the picture's size is
    // dropped and _prevIgnoreSize stays as it was.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// Clamps first, so 130 becomes 100, then places the ball and sizes the fill. With a bar length of
// 200, a percent of 25 puts the ball at x 50. Since no listener is told, a listener can call this
// without setting off another event.
void Slider::setPercent(int percent)
{
    _percent = std::clamp(percent, 0, 100);
    const float ratio = static_cast<float>(_percent) / 100.f;
    const float distance = _barLength * ratio;
    _slidBallRenderer->setPosition(distance, _contentSize.height / 2.f);
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
    } else if (Sprite* image = _progressBarRenderer->getSprite()) {
        Rect rect = image->getTextureRect();
        // A plain fill is cropped, not squeezed: a picture 120 wide shows 30 of that width at 25
        // percent. Starting from the loaded width instead of the current rect keeps repeated calls
        // from shrinking it further.
        rect.size.width = _progressBarTextureSize.width * ratio;
        image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
    }
}

// Tests the normal ball's rectangle in that ball's own space, even while another ball picture is
// showing, so the pressed and disabled pictures don't change the area that takes a touch.
bool Slider::hitTest(const Vec2& worldPoint)
{
    const Vec2 local = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size& ball = _slidBallNormalRenderer->getContentSize();
    return Rect(0.f, 0.f, ball.width, ball.height).containsPoint(local);
}

// With a bar length of 200, x 50 gives 25, x -10 is held to -1 and x 500 to 101. The last two are
// still out of range, and setPercent brings them to 0 and 100.
int Slider::percentAt(float x) const
{
    // Without a bar there is no length to divide by: such a touch means 0.
    if (_barLength <= 0.f)
        return 0;
    // Clamped before the cast, which keeps far-off touches defined; truncation still turns
    // -0.9 % into 0.
    const float percent = std::clamp(x / _barLength * 100.f, -1.f, 101.f);
    return static_cast<int>(percent);
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    // The base class goes first because _hit and _touchBeganPosition are read after it. Its answer
    // waits in a local, so no member is needed once the listeners have run.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (_hit) {
        // The ball goes to the touch's own x, in whole percents, and doesn't keep the finger's
        // offset from its center.
        const Vec2 local = convertToNodeSpace(_touchBeganPosition);
        setPercent(percentAt(local.x));
        percentChangedEvent();
    }
    return taken;
}

// Doesn't call Widget::onTouchMoved, so the base class's handling of a move is left out. Only x
// counts, so the finger may drift above or below the bar. Listeners are told on every move, even
// if the whole percent stays the same.
void Slider::onTouchMoved(Touch* touch, Event* event)
{
    (void)event;
    _touchMovePosition = touch->getLocation();
    const Vec2 local = convertToNodeSpace(_touchMovePosition);
    setPercent(percentAt(local.x));
    percentChangedEvent();
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    Widget::onTouchEnded(touch, event);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    Widget::onTouchCancelled(touch, event);
}

void Slider::percentChangedEvent()
{
    // A listener may drop the last other reference to this slider; this one keeps the members
    // valid until all three listeners have been tried.
    retain();
    if (_sliderEventListener && _sliderEventSelector)
        (_sliderEventListener->*_sliderEventSelector)(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    if (_sliderEventCallback)
        _sliderEventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    // This can destroy the slider, so nothing may use a member afterwards, here or in the callers.
    release();
}

Node* Slider::getVirtualRenderer()
{
    return _barRenderer;
}

Size Slider::getVirtualRendererSize() const
{
    return _barRenderer->getContentSize();
}

std::string Slider::getDescription() const
{
    return "Slider";
}

// Only marks the work, so several size changes in a row can share one fit.
void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

// The bar goes first because its fit sets _barLength, which the setPercent call in the progress
// bar's fit then uses.
void Slider::adaptRenderers()
{
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize()
{
    if (_unifySize) {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.f);
        _barLength = _contentSize.width;
    } else {
        _barLength = _contentSize.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(_contentSize);
            _barRenderer->setScale(1.f);
        } else {
            // When the helper reports failure, the bar isn't placed and the percent isn't applied
            // again.
            if (!detail::stretchToSize(_barRenderer, _barTextureSize, _contentSize))
                return;
        }
    }
    _barRenderer->setPosition(_contentSize.width / 2.f, _contentSize.height / 2.f);
    // The same percent means another place on a bar of another length: 50 moves from x 100 to x
    // 150 when the length grows from 200 to 300.
    setPercent(_percent);
}

// Fits the fill as if it stood at 100 percent; the setPercent at the end cuts it back to the
// current value.
void Slider::progressBarRendererScaleChangedWithSize()
{
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        // Unlike the branch below, a progress picture of no size still gets its position.
        if (!_scale9Enabled)
            detail::stretchToSize(_progressBarRenderer, _progressBarTextureSize, _contentSize);
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setScale(1.f);
    } else {
        if (!detail::stretchToSize(_progressBarRenderer, _progressBarTextureSize, _contentSize))
            return;
    }
    // Together with the left-middle anchor, x 0 makes the fill begin at the slider's left edge.
    _progressBarRenderer->setPosition(0.f, _contentSize.height / 2.f);
    setPercent(_percent);
}

// Undoes what the other two states may have changed: the picture shown, the shader program and the
// press zoom.
void Slider::onPressStateChangedToNormal()
{
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed()
{
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
    if (!_slidBallPressedTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        // Without a pressed picture the normal ball grows instead. The zoom is added to the scale,
        // so the defaults give 1 + 0.1 = 1.1.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                          _sliderBallNormalTextureScaleY + _zoomScale);
    }
}

void Slider::onPressStateChangedToDisabled()
{
    if (!_slidBallDisabledTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    } else {
        // Without a disabled picture the normal ball is given the gray program, which
        // onPressStateChangedToNormal replaces again.
        _slidBallNormalRenderer->setGLProgramState(getGrayGLProgramState());
    }
    // Takes back the press zoom, in case the slider is disabled while held.
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

Widget* Slider::createCloneInstance()
{
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model)
{
    auto* slider = dynamic_cast<Slider*>(model);
    if (!slider)
        return;
    // Has to precede setScale9Enabled, which hands this member to its helper.
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    loadBarTexture(slider->_textureFile, slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarTextureFile, slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile, slider->_ballNTexType);
    loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile, slider->_ballPTexType);
    loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile, slider->_ballDTexType);
    // Comes after the loads, so that the crop is taken from the copied fill's width.
    setPercent(slider->getPercent());
    // The target is copied as a bare pointer without a retain, so it has to outlive the clone as
    // well.
    _sliderEventListener = slider->_sliderEventListener;
    _sliderEventSelector = slider->_sliderEventSelector;
    _sliderEventCallback = slider->_sliderEventCallback;
    _studioEventCallback = slider->_studioEventCallback;
}

} // namespace kite::ui
