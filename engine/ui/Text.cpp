/*
 * Wraps one label as a widget, passing text, font, color and effects on to it and keeping the
 * widget's size in step. Setters that can change the measured size end in labelChanged, which
 * reports the new size and marks the label for fitting. adaptRenderers later does that fit, either
 * at the label's natural size or stretched to the widget's. The scale found there is remembered,
 * because the press states enlarge the label from it and return to it.
 */
#include "ui/Text.h"

#include <new>

#include "platform/FileUtils.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create texts by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// Needed for external linkage, which a const at namespace scope doesn't have by itself.
extern const char kite_ui_keep_Text;
const char kite_ui_keep_Text = 0;
}

namespace kite::ui {

ObjectFactory::TInfo Text::__Type("Text", &Text::createInstance);

Text::Text() = default;

Text::~Text() = default;

Text* Text::create()
{
    return ktCreate(new (std::nothrow) Text(), [](Text* made) { return made->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize)
{
    return ktCreate(new (std::nothrow) Text(), [&](Text* made) { return made->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance()
{
    return create();
}

bool Text::init()
{
    return Widget::init();
}

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize)
{
    // Builds the label that the setters below write to, so they can't run before it or after its
    // failure.
    if (!Widget::init())
        return false;
    // The name precedes the size because setFontSize chooses its path by the font kind set here.
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer()
{
    _labelRenderer = Label::create();
    addRenderer(_labelRenderer, -1, -1, "label renderer");
}

void Text::labelChanged()
{
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text)
{
    // Setting the same text again costs no new measuring or fitting.
    if (text == _labelRenderer->getString())
        return;
    _labelRenderer->setString(text);
    labelChanged();
}

const std::string& Text::getString() const
{
    return _labelRenderer->getString();
}

int Text::getStringLength() const
{
    return _labelRenderer->getStringLength();
}

// Treats the name as a font file if such a file exists, and otherwise as the name of a system
// font.
void Text::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        _ttfConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        // The size may have been set while a system font was in use, when only _fontSize and the
        // label's system size were updated.
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // Here _type still holds the previous kind, so this must stay ahead of the assignment
        // below.
        if (_type == Type::TTF)
            _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    labelChanged();
}

void Text::setFontSize(int size)
{
    if (_type == Type::TTF) {
        _ttfConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    // Remembered so that a later setFontName with a font file can use it.
    _fontSize = size;
    labelChanged();
}

void Text::setTextAreaSize(const Size& size)
{
    _labelRenderer->setDimensions(size.width, size.height);
    // A widget that follows its label's size has no size of its own to record.
    if (!_ignoreSize)
        _customSize = size;
    labelChanged();
}

const Size& Text::getTextAreaSize() const
{
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color)
{
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const
{
    return _labelRenderer->getTextColor();
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    // An outline makes the text larger, so the widget has to measure it again.
    labelChanged();
}

// Does nothing for a system font, and the caller isn't told.
void Text::enableGlow(const Color4B& glowColor)
{
    if (_type == Type::TTF)
        _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect()
{
    _labelRenderer->disableEffect();
    // The effects removed may include an outline, so the size is measured again.
    labelChanged();
}

void Text::disableEffect(LabelEffect effect)
{
    _labelRenderer->disableEffect(effect);
    // Only an outline changes the text's size.
    if (effect == LabelEffect::OUTLINE)
        labelChanged();
}

std::string Text::getDescription() const
{
    // Differs from "Text", the name the factory knows, so it can't be used to create one.
    return "Label";
}

Node* Text::getVirtualRenderer()
{
    return _labelRenderer;
}

Size Text::getVirtualRendererSize() const
{
    return _labelRenderer->getContentSize();
}

// Measures the text without wrapping by lifting the label's limits for a moment. A widget that
// ignores its own size has no limits to lift.
Size Text::getAutoRenderSize()
{
    if (_ignoreSize)
        return _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(0, 0);
    // A copy, not a reference, since the next call can change the label's size.
    const Size unconstrained = _labelRenderer->getContentSize();
    // Puts back the widget's content size, the same limits that labelScaleChangedWithSize sets.
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return unconstrained;
}

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    if (_labelRendererAdaptDirty) {
        labelScaleChangedWithSize();
        _labelRendererAdaptDirty = false;
    }
}

void Text::labelScaleChangedWithSize()
{
    if (_ignoreSize) {
        // Dimensions of 0 by 0 let the label take its natural size, so no stretch is needed.
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
        // The helper also writes the scale it used to the two members, for the press states. If it
        // reports failure, the label isn't moved.
        if (!detail::stretchToSize(_labelRenderer, _labelRenderer->getContentSize(), _contentSize, &_normalScaleValueX,
                                   &_normalScaleValueY))
            return;
    }
    _labelRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Text::onPressStateChangedToNormal()
{
    if (!_touchScaleChangeEnabled)
        return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

// The offset is added to the fitted scale: 1.2 with an offset of 0.5 gives 1.7. Starting from the
// remembered values keeps repeated presses from adding up.
void Text::onPressStateChangedToPressed()
{
    if (!_touchScaleChangeEnabled)
        return;
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

// A disabled text has no look of its own, so the label stays as it is.
void Text::onPressStateChangedToDisabled() {}

Widget* Text::createCloneInstance()
{
    return Text::create();
}

void Text::copySpecialProperties(Widget* model)
{
    auto* text = dynamic_cast<Text*>(model);
    if (!text)
        return;
    // As in init, the name goes first so that the size reaches the right kind of font.
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(text->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(text->_labelRenderer->getDimensions());
    // Comes last because several setters above recompute the size through labelChanged.
    setContentSize(text->getContentSize());
}

} // namespace kite::ui
