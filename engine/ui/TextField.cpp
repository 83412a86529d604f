/*
 * Runs a text input widget around one inner field, which holds the text, placeholder, length
 * limit, password state and keyboard flags. Changes to the text, placeholder or font go to that
 * field and end in rendererChanged, which offers the new size to the widget and marks the layout
 * for adaptRenderers. Touches open or close the keyboard. The flags left by keyboard activity are
 * read in update, which turns each raised one into an event and then lowers it; onEnter schedules
 * those updates.
 */
#include "ui/TextField.h"

#include <new>

#include "platform/FileUtils.h"
#include "ui/UIKTTextField.h"
#include "ui/Utf8Characters.h"

// Keeps the registration below in programs that create text fields by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// The extern declaration gives the const below external linkage, which a namespace-scope const
// lacks by default.
extern const char kite_ui_keep_TextField;
const char kite_ui_keep_TextField = 0;
}

namespace kite::ui {

using detail::characterCount;
using detail::firstCharacters;

ObjectFactory::TInfo TextField::__Type("TextField", &TextField::createInstance);

TextField::TextField() = default;

TextField::~TextField() = default;

TextField* TextField::create()
{
    return ktCreate(new (std::nothrow) TextField(), [](TextField* made) { return made->init(); });
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    return ktCreate(new (std::nothrow) TextField(), [&](TextField* made) {
        if (!made->init())
            return false;
        // The name goes first because it picks the font type that setFontSize branches on. With an
        // existing font file and size 24, the config first gets the file at the default size 10
        // and then the size 24.
        made->setFontName(fontName);
        made->setFontSize(fontSize);
        made->_textFieldRenderer->setPlaceHolder(placeholder);
        made->rendererChanged();
        return true;
    });
}

Ref* TextField::createInstance()
{
    return create();
}

bool TextField::init()
{
    if (!Widget::init())
        return false;
    // onTouchBegan is what opens the keyboard on a tap, so the field has to take touches from the
    // start.
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer()
{
    _textFieldRenderer = UIKTTextField::create("input words here", "Thonburi", 20);
    addRenderer(_textFieldRenderer, -1, -1, "text field renderer");
}

void TextField::onEnter()
{
    Widget::onEnter();
    // The keyboard's flags become events here, once per frame.
    scheduleUpdate();
}

void TextField::rendererChanged()
{
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

void TextField::setTouchSize(const Size& size)
{
    _touchWidth = size.width;
    _touchHeight = size.height;
}

Size TextField::getTouchSize() const
{
    return Size(_touchWidth, _touchHeight);
}

bool TextField::hitTest(const Vec2& worldPoint)
{
    if (!_useTouchArea)
        return Widget::hitTest(worldPoint);
    const Vec2 point = convertToNodeSpace(worldPoint);
    // The anchor places the rectangle around the node-space origin: a touch size of 100 by 40 with
    // anchor (0.5, 0.5) spans -50 to 50 across and -20 to 20 up.
    const Rect area(-_touchWidth * _anchorPoint.x, -_touchHeight * _anchorPoint.y, _touchWidth, _touchHeight);
    return area.containsPoint(point);
}

bool TextField::onTouchBegan(Touch* touch, Event* event)
{
    // The base call comes first because _hit is read after it. A touch that misses the field
    // closes the keyboard, and the base result is returned in both cases.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (_hit)
        _textFieldRenderer->attachWithIME();
    else
        didNotSelectSelf();
    return taken;
}

void TextField::didNotSelectSelf()
{
    _textFieldRenderer->detachWithIME();
}

void TextField::attachWithIME()
{
    _textFieldRenderer->attachWithIME();
}

void TextField::setPlaceHolder(const std::string& value)
{
    _textFieldRenderer->setPlaceHolder(value);
    rendererChanged();
}

const std::string& TextField::getPlaceHolder() const
{
    return _textFieldRenderer->getPlaceHolder();
}

void TextField::setPlaceHolderColor(const Color3B& color)
{
    _textFieldRenderer->setColorSpaceHolder(color);
}

void TextField::setPlaceHolderColor(const Color4B& color)
{
    _textFieldRenderer->setColorSpaceHolder(color);
}

const Color4B& TextField::getPlaceHolderColor() const
{
    return _textFieldRenderer->getColorSpaceHolder();
}

void TextField::setTextColor(const Color4B& textColor)
{
    _textFieldRenderer->setTextColor(textColor);
}

void TextField::setFontSize(int size)
{
    if (_fontType == 1) {
        // The current config is read, changed in one field and set again, so the font file and the
        // other settings stay as they were.
        _ttfConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    rendererChanged();
}

void TextField::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        _ttfConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        // A TrueType font takes the size last given to setFontSize, or 10 if there was none.
        config.fontSize = _fontSize;
        _textFieldRenderer->setTTFConfig(config);
        _fontType = 1;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // This tests the previous type, so it must come before _fontType is overwritten. The
        // refresh is requested only when a TrueType font is being left.
        if (_fontType == 1)
            _textFieldRenderer->requestSystemFontRefresh();
        _fontType = 0;
    }
    _fontName = name;
    rendererChanged();
}

void TextField::setString(const std::string& text)
{
    // The copy matters because setMaxLength and setPasswordStyleText pass in the inner field's own
    // string, which the calls below modify.
    std::string value = text;
    if (isMaxLengthEnabled()) {
        const int max = _textFieldRenderer->getMaxLength();
        // The sum counts the old text and the new: with a limit of 5, old text "abc" and new text
        // "abcd", 5 < 7 holds and the first 5 characters of "abcd" are asked for. The limit is
        // compared with characterCount results, while insertText below is given a size in bytes.
        if (max < characterCount(text) + characterCount(getString()))
            value = firstCharacters(text, max);
    }
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        // Emptied first so that the insertion below starts from nothing instead of joining the old
        // text.
        _textFieldRenderer->setString("");
        // Through the keyboard path, so the limit, the mask and the events apply as for typing.
        _textFieldRenderer->insertText(value.c_str(), value.size());
    } else {
        _textFieldRenderer->setString(value);
    }
    rendererChanged();
}

const std::string& TextField::getString() const
{
    return _textFieldRenderer->getString();
}

int TextField::getStringLength() const
{
    // The qualified call picks Label's own count, which covers the displayed text, whatever the
    // inner field defines under the same name.
    return _textFieldRenderer->Label::getStringLength();
}

void TextField::setMaxLengthEnabled(bool enable)
{
    // The text is not set again here; the limit reaches it at the next setString or setMaxLength.
    _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const
{
    return _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    _textFieldRenderer->setMaxLength(length);
    // Setting the text again applies the new limit at once. With the limit enabled at 3 and the
    // text "hello", 3 < 10 holds and the first 3 characters are kept.
    setString(getString());
}

int TextField::getMaxLength() const
{
    return _textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable)
{
    _textFieldRenderer->setPasswordEnabled(enable);
}

bool TextField::isPasswordEnabled() const
{
    return _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    // A null style becomes an empty one, since a std::string must not be built from a null
    // pointer. In password mode the setString below enters the text again under the new style.
    const std::string style = styleText ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    setString(getString());
}

bool TextField::getAttachWithIME() const
{
    return _textFieldRenderer->getAttachWithIME();
}

void TextField::setAttachWithIME(bool attach)
{
    _textFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getDetachWithIME() const
{
    return _textFieldRenderer->getDetachWithIME();
}

void TextField::setDetachWithIME(bool detach)
{
    _textFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getInsertText() const
{
    return _textFieldRenderer->getInsertText();
}

void TextField::setInsertText(bool insertText)
{
    _textFieldRenderer->setInsertText(insertText);
}

bool TextField::getDeleteBackward() const
{
    return _textFieldRenderer->getDeleteBackward();
}

void TextField::setDeleteBackward(bool deleteBackward)
{
    _textFieldRenderer->setDeleteBackward(deleteBackward);
}

void TextField::setTextAreaSize(const Size& size)
{
    setContentSize(size);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // setAlignment takes both directions, so the vertical one is read back and passed unchanged.
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

void TextField::update(float dt)
{
    (void)dt;
    // Detach is checked before attach, so when both flags are up in one frame the listeners hear
    // of the closing first. These are flags, not counters: several insertions between two updates
    // give a single INSERT_TEXT event.
    if (getDetachWithIME()) {
        detachWithIMEEvent();
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        attachWithIMEEvent();
        setAttachWithIME(false);
    }
    if (getInsertText()) {
        // The new size is handed over before the event goes out, so a listener does not work with
        // the size from before the typing.
        rendererChanged();
        insertTextEvent();
        setInsertText(false);
    }
    if (getDeleteBackward()) {
        rendererChanged();
        deleteBackwardEvent();
        setDeleteBackward(false);
    }
}

void TextField::dispatchEvent(EventType type)
{
    // A listener may drop the last other reference to this field.
    retain();
    // Up to three receivers are called in a fixed order: the selector, the callback, then the
    // studio callback, which gets the type as a number, 2 for INSERT_TEXT.
    if (_textFieldEventListener && _textFieldEventSelector)
        (_textFieldEventListener->*_textFieldEventSelector)(this, type);
    if (_eventCallback)
        _eventCallback(this, type);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(type));
    release();
}

void TextField::attachWithIMEEvent()
{
    dispatchEvent(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIMEEvent()
{
    dispatchEvent(EventType::DETACH_WITH_IME);
}

void TextField::insertTextEvent()
{
    dispatchEvent(EventType::INSERT_TEXT);
}

void TextField::deleteBackwardEvent()
{
    dispatchEvent(EventType::DELETE_BACKWARD);
}

std::string TextField::getDescription() const
{
    return "TextField";
}

Node* TextField::getVirtualRenderer()
{
    return _textFieldRenderer;
}

Size TextField::getVirtualRendererSize() const
{
    return _textFieldRenderer->getContentSize();
}

Size TextField::getAutoRenderSize()
{
    if (_ignoreSize)
        return _textFieldRenderer->getContentSize();
    // Zero dimensions lift the wrapping limits so the text can be measured unconstrained. The
    // result is copied before the widget's dimensions are put back, because that changes the
    // renderer's size again.
    _textFieldRenderer->setDimensions(0, 0);
    const Size unconstrained = _textFieldRenderer->getContentSize();
    _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return unconstrained;
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    if (_textFieldRendererAdaptDirty) {
        textfieldRendererScaleChangedWithSize();
        _textFieldRendererAdaptDirty = false;
    }
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    // The text is laid out again inside the widget's box instead of being scaled to it.
    if (!_ignoreSize)
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

Widget* TextField::createCloneInstance()
{
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model)
{
    auto* field = dynamic_cast<TextField*>(model);
    if (!field)
        return;
    UIKTTextField* theirs = field->_textFieldRenderer;
    setString(theirs->getString());
    setPlaceHolder(theirs->getPlaceHolder());
    setFontSize(field->_fontSize);
    setFontName(field->_fontName);
    _textFieldRenderer->setMaxLengthEnabled(theirs->isMaxLengthEnabled());
    _textFieldRenderer->setMaxLength(theirs->getMaxLength());
    // The limit was set directly on the inner field, so the text is set again to bring it under
    // that limit.
    setString(getString());
    _textFieldRenderer->setPasswordEnabled(theirs->isPasswordEnabled());
    // Comes after the password state because it sets the text again, which then takes the password
    // path if the model uses one.
    setPasswordStyleText(field->_passwordStyleText.c_str());
    // The flags are copied after the last setString so that the model's values replace whatever
    // setting the text has raised.
    setAttachWithIME(theirs->getAttachWithIME());
    setDetachWithIME(theirs->getDetachWithIME());
    setInsertText(theirs->getInsertText());
    setDeleteBackward(theirs->getDeleteBackward());
    _eventCallback = field->_eventCallback;
    _studioEventCallback = field->_studioEventCallback;
    // Copied as a plain pointer; no reference to the listener is taken.
    _textFieldEventListener = field->_textFieldEventListener;
    _textFieldEventSelector = field->_textFieldEventSelector;
}

} // namespace kite::ui
