/*
 * Draws a push button from three renderers, one for each look, plus a title label made on first
 * use. Loading a picture records its natural size and marks that renderer dirty; adaptRenderers
 * later fits the dirty ones to the widget size and stores the scale factors of the normal and
 * pressed pictures. The press state handlers switch visibility and set scales from those stored
 * factors, so the press zoom adds to the fit instead of replacing it. Title changes go through
 * updateContentSize, and onSizeChanged marks all three renderers dirty again. The renderers are
 * used without null checks, so initRenderer has to run before the other methods touch them.
 */
#include "ui/Button.h"

#include <algorithm>
#include <new>
#include <utility>

#include "2d/ActionProperty.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "ui/Scale9Sprite.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create buttons by name only.
extern "C" {
// A namespace-scope const has internal linkage by default. This extern declaration gives the
// definition below external linkage, so other object files can refer to the symbol.
extern const char kite_ui_keep_Button;
const char kite_ui_keep_Button = 0;
}

namespace kite::ui {

namespace {
constexpr float kZoomActionTime = 0.05f;
// The title's higher z puts it over the pictures, and children at z 0 or above cover both.
constexpr int kRendererZ = -2;
constexpr int kTitleZ = -1;
} // namespace

// Constructed during static initialization, which ties the name to createInstance before any
// button is asked for by name.
ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

// The Widget base is built before these members, so _contentSize can be read here. The three sizes
// keep this value until a picture is loaded for their look.
Button::Button()
    : _normalTextureSize(_contentSize), _pressedTextureSize(_contentSize), _disabledTextureSize(_contentSize)
{
    setTouchEnabled(true);
}

Button::~Button() = default;

Button* Button::create()
{
    // The nothrow new yields null instead of throwing when memory runs out.
    return ktCreate(new (std::nothrow) Button(), [](Button* made) { return made->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    return ktCreate(new (std::nothrow) Button(),
                    [&](Button* made) { return made->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance()
{
    return create();
}

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The base set-up comes first because loadTextures writes into the renderers, which must exist
    // by then. On failure no picture is loaded.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

// Each renderer starts with nine-patch mode off to agree with the initial _scale9Enabled.
// setScale9Enabled returns early when the flag is unchanged, so a renderer started in the other
// mode would stay out of step.
void Button::initRenderer()
{
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    const std::pair<Scale9Sprite*, const char*> renderers[] = {{_buttonNormalRenderer, "normal renderer"},
                                                               {_buttonClickedRenderer, "pressed renderer"},
                                                               {_buttonDisabledRenderer, "disabled renderer"}};
    for (const auto& [renderer, role] : renderers) {
        renderer->setScale9Enabled(false);
        addRenderer(renderer, kRendererZ, -1, role);
    }
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// An empty name keeps the picture already shown; it does not clear it. That lets loadTextures be
// called with only some of the names filled in.
void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    if (normal.empty())
        return;
    detail::loadTextureInto(_buttonNormalRenderer, normal, texType);
    setupNormalTexture();
}

// Expects the renderer to hold the new picture already, since the size is read back from it.
// Unlike the pressed and disabled pictures, the normal one also drives the size of the widget.
void Button::setupNormalTexture()
{
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Without _unifySize the picture's own size is offered to the widget. With it, a plain button
    // takes the larger of title and picture, while a nine-patch button is left alone because its
    // size comes from _customSize in updateContentSize.
    if (!_unifySize)
        updateContentSizeWithTextureSize(_normalTextureSize);
    else if (!_scale9Enabled)
        updateContentSizeWithTextureSize(getNormalSize());
    // Nothing in this class clears the flag again. From here on getVirtualRendererSize prefers the
    // picture to the title, and the disabled look can fall back to a grey normal picture.
    _normalTextureLoaded = true;
    _normalTextureAdaptDirty = true;
}

// Loading a pressed picture also changes how a press behaves: the handlers then zoom only if
// _pressedActionEnabled is set, whereas without such a picture they always zoom the normal one.
void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    if (selected.empty())
        return;
    detail::loadTextureInto(_buttonClickedRenderer, selected, texType);
    setupPressedTexture();
}

// Takes a frame already in hand, with no name to look up. copySpecialProperties uses it to give a
// clone the model's frame.
void Button::loadTexturePressed(SpriteFrame* frame)
{
    _buttonClickedRenderer->initWithSpriteFrame(frame);
    setupPressedTexture();
}

void Button::setupPressedTexture()
{
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (disabled.empty())
        return;
    detail::loadTextureInto(_buttonDisabledRenderer, disabled, texType);
    setupDisabledTexture();
}

void Button::loadTextureDisabled(SpriteFrame* frame)
{
    _buttonDisabledRenderer->initWithSpriteFrame(frame);
    setupDisabledTexture();
}

void Button::setupDisabledTexture()
{
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// Stores the rectangle the helper returns, not the argument, and this stored value is what
// setScale9Enabled and cloning apply again. The helper also receives the current picture size, so
// load the picture before setting its insets.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    _capInsetsNormal = detail::applyCapInsets(_buttonNormalRenderer, _scale9Enabled, capInsets, _normalTextureSize);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = detail::applyCapInsets(_buttonClickedRenderer, _scale9Enabled, capInsets, _pressedTextureSize);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled =
        detail::applyCapInsets(_buttonDisabledRenderer, _scale9Enabled, capInsets, _disabledTextureSize);
}

void Button::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    // The flag changes before the calls below because the cap inset setters pass it on to their
    // helper.
    _scale9Enabled = enabled;
    _buttonNormalRenderer->setScale9Enabled(enabled);
    _buttonClickedRenderer->setScale9Enabled(enabled);
    _buttonDisabledRenderer->setScale9Enabled(enabled);
    detail::switchIgnoreSizeForScale9(this, enabled, _prevIgnoreSize);
    // Applies the stored insets again under the new mode, now that the renderers have switched.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // Applies the current look again to the re-made renderers.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    // The two modes fit differently, one by preferred size at scale 1 and the other by stretching,
    // so factors worked out for the old mode cannot be kept.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // With _unifySize the argument is dropped: the size is worked out again and neither
    // _ignoreSize nor _prevIgnoreSize is set here.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A nine-patch button needs a size of its own to fill, so a request to follow the picture size
    // is refused and _prevIgnoreSize keeps its value.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// Makes the label on the first call and does nothing later, so the title setters can call it
// freely and a button without a title carries no label.
void Button::createTitleRenderer()
{
    if (_titleRenderer)
        return;
    _titleRenderer = Label::create();
    // With a middle anchor, onSizeChanged centres the title by placing it at half the widget size,
    // and the press zoom grows evenly from its centre.
    _titleRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addRenderer(_titleRenderer, kTitleZ, -1, "title renderer");
}

void Button::setTitleText(const std::string& text)
{
    // A missing label reads as empty text, so setting empty text on a button without a title
    // returns here and creates nothing.
    if (text == getTitleText())
        return;
    createTitleRenderer();
    _titleRenderer->setString(text);
    // Has to follow setString, since the size of the label depends on its text.
    updateContentSize();
}

std::string Button::getTitleText() const
{
    return _titleRenderer ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    createTitleRenderer();
    _titleRenderer->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const
{
    if (!_titleRenderer)
        return Color3B::WHITE;
    const Color4B& c = _titleRenderer->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

// The size is cut to a whole number for a TTF font and for the stored value. For example 18.7 is
// kept as 18, which getTitleFontSize reports and a later font change applies, while a system font
// label receives 18.7 itself.
void Button::setTitleFontSize(float size)
{
    createTitleRenderer();
    if (_titleFont == TitleFont::TTF) {
        auto config = _titleRenderer->getTTFConfig();
        config.fontSize = static_cast<int>(size);
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    updateContentSize();
    _titleFontSize = static_cast<int32_t>(size);
}

// The name is taken as a font file if such a file exists, otherwise as a system font name. Both
// branches apply _titleFontSize again so that the size survives a change of font kind.
void Button::setTitleFontName(const std::string& fontName)
{
    createTitleRenderer();
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        auto config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = _titleFontSize;
        _titleRenderer->setTTFConfig(config);
        _titleFont = TitleFont::TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // Only needed when leaving a TTF font. The test has to come before _titleFont is
        // overwritten below.
        if (_titleFont == TitleFont::TTF)
            _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_titleFontSize));
        _titleFont = TitleFont::SYSTEM;
    }
    updateContentSize();
}

// Returns the file path for a TTF font and the font name otherwise, so the result can be passed
// back to setTitleFontName, as cloning does.
std::string Button::getTitleFontName() const
{
    if (!_titleRenderer)
        return "";
    if (_titleFont == TitleFont::TTF)
        return _titleRenderer->getTTFConfig().fontFilePath;
    return _titleRenderer->getSystemFontName();
}

// Outside _unifySize the widget follows its content only while _ignoreSize is set; a size chosen
// by the caller stays.
void Button::updateContentSize()
{
    if (_unifySize) {
        // Calls the Node version directly, bypassing Widget's own setContentSize, and therefore
        // runs onSizeChanged by hand to centre the title and mark the renderers dirty.
        Node::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
}

// Width and height are compared separately, so the result may match neither part: a title of 100 x
// 20 over a picture of 80 x 30 gives 100 x 30.
Size Button::getNormalSize() const
{
    Size title;
    if (_titleRenderer)
        title = _titleRenderer->getContentSize();
    const Size image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// The disabled state wins over the bright style. Callers must expect null while the style is NONE,
// as it is for a moment inside setScale9Enabled.
Node* Button::getVirtualRenderer()
{
    if (!_bright)
        return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize)
        return getNormalSize();
    // A button with text but no normal picture is as large as its text. Once a normal picture is
    // loaded its size counts, even if the title is larger.
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

std::string Button::getDescription() const
{
    return "Button";
}

// Moves the title at once but only marks the pictures; their scaling waits for adaptRenderers, so
// several size changes in a row cost one fit.
void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    if (_titleRenderer)
        _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Produces the scale factors that the press state handlers read. Each flag is cleared after its
// fit, so a call with nothing changed does no scaling.
void Button::adaptRenderers()
{
    if (_normalTextureAdaptDirty) {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

// Has three cases: a widget that follows its content keeps the picture at natural scale, a
// nine-patch picture is laid out at the widget size, and a plain picture is stretched to it.
void Button::normalTextureScaleChangedWithSize()
{
    if (_ignoreSize && !_unifySize) {
        if (!_scale9Enabled) {
            _buttonNormalRenderer->setScale(1.f);
            _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.f;
        }
    } else if (_scale9Enabled) {
        // The preferred size already makes the nine-patch fill the widget, so the scale stays 1;
        // scaling as well would enlarge it twice and distort its corners.
        _buttonNormalRenderer->setPreferredSize(_contentSize);
        _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.f;
        _buttonNormalRenderer->setScale(1.f, 1.f);
    } else {
        // If the helper reports false the picture keeps its position. adaptRenderers still clears
        // the flag, so the next attempt waits for another size, picture or mode change.
        if (!detail::stretchToSize(_buttonNormalRenderer, _normalTextureSize, _contentSize, &_normalTextureScaleXInSize,
                                   &_normalTextureScaleYInSize))
            return;
    }
    _buttonNormalRenderer->setPosition(_contentSize.width / 2.f, _contentSize.height / 2.f);
}

// Works like the normal picture but keeps factors of its own, because the two pictures may differ
// in natural size and so need different scales to fill the same widget.
void Button::pressedTextureScaleChangedWithSize()
{
    if (_ignoreSize && !_unifySize) {
        if (!_scale9Enabled) {
            _buttonClickedRenderer->setScale(1.f);
            _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.f;
        }
    } else if (_scale9Enabled) {
        _buttonClickedRenderer->setPreferredSize(_contentSize);
        _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.f;
        _buttonClickedRenderer->setScale(1.f, 1.f);
    } else {
        if (!detail::stretchToSize(_buttonClickedRenderer, _pressedTextureSize, _contentSize,
                                   &_pressedTextureScaleXInSize, &_pressedTextureScaleYInSize))
            return;
    }
    _buttonClickedRenderer->setPosition(_contentSize.width / 2.f, _contentSize.height / 2.f);
}

// Stores no factors: the disabled picture is never zoomed by a press, so no handler has to restore
// its scale.
void Button::disabledTextureScaleChangedWithSize()
{
    if (_ignoreSize && !_unifySize) {
        if (!_scale9Enabled)
            _buttonDisabledRenderer->setScale(1.f);
    } else if (_scale9Enabled) {
        _buttonDisabledRenderer->setScale(1.f);
        _buttonDisabledRenderer->setPreferredSize(_contentSize);
    } else {
        if (!detail::stretchToSize(_buttonDisabledRenderer, _disabledTextureSize, _contentSize))
            return;
    }
    _buttonDisabledRenderer->setPosition(_contentSize.width / 2.f, _contentSize.height / 2.f);
}

void Button::onPressStateChangedToNormal()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // Takes back the grey state that the disabled handler may have left on the normal picture.
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    if (_pressedTextureLoaded) {
        // With the action off, a press on a button with a pressed picture changes visibility only,
        // so there is no zoom to undo.
        if (!_pressedActionEnabled)
            return;
        // Running scale actions are stopped first, otherwise they would go on overwriting the
        // scales set below.
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.f, 1.f));
            } else {
                _titleRenderer->setScaleX(1.f);
                _titleRenderer->setScaleY(1.f);
            }
        }
    } else {
        // Without a pressed picture the press handler zooms the normal one whatever
        // _pressedActionEnabled says, so the scale is restored here without testing it.
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(1.f);
            _titleRenderer->setScaleY(1.f);
        }
    }
}

void Button::onPressStateChangedToPressed()
{
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (!_pressedActionEnabled)
            return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        // The zoom is added to the fitted scale, not multiplied: factors of 2 and 1.5 with a zoom
        // of 0.1 give 2.1 and 1.6.
        const float zoomX = _pressedTextureScaleXInSize + _zoomScale;
        const float zoomY = _pressedTextureScaleYInSize + _zoomScale;
        _buttonClickedRenderer->runAction(ScaleTo::create(kZoomActionTime, zoomX, zoomY));
        // The hidden normal picture takes the zoomed scale at once, without an action; the normal
        // handler sets it back.
        _buttonNormalRenderer->setScale(zoomX, zoomY);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.f + _zoomScale, 1.f + _zoomScale));
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        _buttonNormalRenderer->stopAllActions();
        // Here the zoom jumps into place without an action, and the title below does the same.
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                        _normalTextureScaleYInSize + _zoomScale);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(1.f + _zoomScale);
            _titleRenderer->setScaleY(1.f + _zoomScale);
        }
    }
}

// Uses the disabled picture if one is loaded, else greys the normal picture. With neither, the
// normal renderer's visibility and state stay as they were.
void Button::onPressStateChangedToDisabled()
{
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

Widget* Button::createCloneInstance()
{
    return Button::create();
}

// A model that is not a Button is ignored. The order of the steps matters, as several setters read
// state left by earlier ones.
void Button::copySpecialProperties(Widget* model)
{
    auto* button = dynamic_cast<Button*>(model);
    if (!button)
        return;
    // Copied before setScale9Enabled, which hands this value to its helper.
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    // A renderer without a sprite has nothing to copy and is skipped, so its loaded flag stays
    // false in a fresh clone.
    if (Sprite* image = button->_buttonNormalRenderer->getSprite()) {
        _buttonNormalRenderer->initWithSpriteFrame(image->getSpriteFrame());
        setupNormalTexture();
    }
    if (Sprite* image = button->_buttonClickedRenderer->getSprite())
        loadTexturePressed(image->getSpriteFrame());
    if (Sprite* image = button->_buttonDisabledRenderer->getSprite())
        loadTextureDisabled(image->getSpriteFrame());
    // Comes after the pictures, because the insets are applied against the picture sizes recorded
    // by the loads above.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    if (button->_titleRenderer) {
        setTitleText(button->getTitleText());
        // The name goes before the size: setTitleFontName applies the clone's own size, still 10
        // at first, and settles the font kind by which setTitleFontSize chooses its branch.
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace kite::ui
