#include "ui/EditBoxImplLinux.h"

#include <new>

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/ScriptEngineManager.h"
#include "math/AffineTransform.h"
#include "platform/GLView.h"
#include "platform/Touch.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite::ui {

namespace {

// The labels of the box draw above its background and children.
constexpr int kLabelZOrder = 9999;
// A system font fontconfig always resolves, standing in for the native field's font.
const char* const kFieldFontName = "sans-serif";
const std::string kObjectReplacement = "\xEF\xBF\xBC";
const std::string kBullet = "\xE2\x97\x8F";

// UTF-16 code units of UTF-8 text: two for a four-byte sequence, one for any other character.
size_t utf16Length(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string withoutObjectReplacement(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(kObjectReplacement); at != std::string::npos; at = text.find(kObjectReplacement, from)) {
        out.append(text, from, at - from);
        from = at + kObjectReplacement.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Never makes a director: a box may outlive the engine's teardown.
GLView* openGLView()
{
    Director* director = Director::peekInstance();
    return director ? director->getOpenGLView() : nullptr;
}

} // namespace

EditBoxImpl* __createSystemEditBox(EditBox* editBox)
{
    return new EditBoxImplLinux(editBox);
}

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplLinux::~EditBoxImplLinux()
{
    // The box is going away: no events, but the keyboard and the listener must not outlive it.
    endEditing(false);
    for (Node* node : {static_cast<Node*>(_label), static_cast<Node*>(_labelPlaceHolder), static_cast<Node*>(_caret)}) {
        if (node)
            node->release();
    }
}

bool EditBoxImplLinux::initWithSize(const Size& size)
{
    _fontName = kFieldFontName;
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplLinux::initInactiveLabels(const Size& size)
{
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setTextColor(Color4B::WHITE);
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
    _labelPlaceHolder->setTextColor(Color4B::GRAY);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    _caret = DrawNode::create();
    _caret->setVisible(false);
    _editBox->addChild(_caret, kLabelZOrder);
    // Plain children of the box, which a script may remove: held here as well.
    _label->retain();
    _labelPlaceHolder->retain();
    _caret->retain();

    const int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(_fontName.c_str(), fontSize);
    setPlaceholderFont(_fontName.c_str(), fontSize);
}

void EditBoxImplLinux::setFont(const char* fontName, int fontSize)
{
    const std::string name = fontName ? fontName : "";
    // An empty name keeps the field's font, as an unknown one falls back to the system font.
    if (!name.empty())
        _fontName = name;
    _fontSize = fontSize;
    _label->setSystemFontName(_fontName);
    _label->setSystemFontSize(static_cast<float>(fontSize));
    updateCaret();
}

void EditBoxImplLinux::setFontColor(const Color4B& color)
{
    _fontColor = color;
    _label->setTextColor(color);
    updateCaret();
}

void EditBoxImplLinux::setPlaceholderFont(const char* fontName, int fontSize)
{
    const std::string name = fontName ? fontName : "";
    _labelPlaceHolder->setSystemFontName(name.empty() ? _fontName : name);
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplLinux::setPlaceholderFontColor(const Color4B& color)
{
    _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplLinux::setInputMode(EditBox::InputMode inputMode)
{
    // A desktop keyboard has no layouts to pick from.
    (void)inputMode;
}

void EditBoxImplLinux::setInputFlag(EditBox::InputFlag inputFlag)
{
    // Only ever turned on; the other flags shape on-screen keyboards, which there are none of.
    if (inputFlag == EditBox::InputFlag::PASSWORD)
        _secure = true;
}

void EditBoxImplLinux::setReturnType(EditBox::KeyboardReturnType returnType)
{
    (void)returnType;
}

void EditBoxImplLinux::setText(const char* text)
{
    _fieldText = text ? text : "";
    refreshInactiveText();
}

const char* EditBoxImplLinux::getText()
{
    _text = withoutObjectReplacement(_fieldText);
    return _text.c_str();
}

void EditBoxImplLinux::setPlaceHolder(const char* text)
{
    _labelPlaceHolder->setString(text ? text : "");
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // The keyboard is a physical one and covers nothing: the view stays where it is.
    (void)duration;
    (void)distance;
}

void EditBoxImplLinux::openKeyboard()
{
    if (_editing || !IMEDelegate::attachWithIME())
        return;
    _editing = true;
    if (GLView* view = openGLView())
        view->setIMEKeyboardState(true);
    adjustTextInputRect();
    // A touch that begins outside the box ends the editing and goes on to whatever it hits.
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->retain();
    _touchListener->onTouchBegan = [this](Touch* touch, Event*) {
        if (_editing && !_editBox->hitTest(touch->getLocation()))
            closeKeyboard();
        return false;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, -1);
    refreshInactiveText();
    sendEvent("began");
}

void EditBoxImplLinux::closeKeyboard()
{
    endEditing(true);
}

void EditBoxImplLinux::endEditing(bool notify)
{
    if (!_editing)
        return;
    _editing = false;
    if (_touchListener) {
        if (Director* director = Director::peekInstance())
            director->getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // Another field that took the keyboard from this one keeps it on.
    if (IMEDelegate::detachWithIME()) {
        if (GLView* view = openGLView())
            view->setIMEKeyboardState(false);
    }
    if (!notify)
        return;
    // A script reacting to the end may drop the box.
    _editBox->retain();
    refreshInactiveText();
    sendEvent("ended");
    sendEvent("return");
    onEndEditing();
    _editBox->release();
}

void EditBoxImplLinux::didDetachWithIME()
{
    // Taken by another delegate: this field no longer receives text.
    if (_editing)
        endEditing(true);
}

void EditBoxImplLinux::insertText(const char* text, size_t len)
{
    if (!_editing)
        return;
    std::string input(text, len);
    const size_t newline = input.find('\n');
    if (newline != std::string::npos)
        input.resize(newline);
    // A script reacting to the change may drop the box, and this with it, before the newline ends
    // the editing.
    _editBox->retain();
    if (!input.empty() && shouldChangeText(input)) {
        _fieldText += input;
        refreshInactiveText();
        sendEvent("changed");
    }
    if (newline != std::string::npos)
        closeKeyboard();
    _editBox->release();
}

void EditBoxImplLinux::deleteBackward()
{
    if (!_editing || _fieldText.empty())
        return;
    size_t length = _fieldText.size() - 1;
    while (length > 0 && (static_cast<unsigned char>(_fieldText[length]) & 0xC0) == 0x80)
        --length;
    _fieldText.resize(length);
    refreshInactiveText();
    sendEvent("changed");
}

bool EditBoxImplLinux::shouldChangeText(const std::string& replacement) const
{
    if (_maxTextLength < 0)
        return true;
    return utf16Length(_fieldText) + utf16Length(replacement) <= static_cast<size_t>(_maxTextLength);
}

void EditBoxImplLinux::sendEvent(const char* name)
{
    const int handler = _editBox->getScriptEditBoxHandler();
    if (handler == 0)
        return;
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    if (!engine)
        return;
    CommonScriptEventData data(handler, name, _editBox);
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

void EditBoxImplLinux::setInactiveText(const std::string& text)
{
    if (_secure) {
        std::string bullets;
        bullets.reserve(text.size() * kBullet.size());
        for (size_t i = 0; i < text.size(); ++i)
            bullets += kBullet;
        _label->setString(bullets);
    } else {
        _label->setString(text);
    }
    // Measured free of an earlier limit, then kept inside the box.
    _label->setDimensions(0, 0);
    const float limit = _editBox->getContentSize().width - 10;
    const Size measured = _label->getContentSize();
    if (measured.width > limit)
        _label->setDimensions(limit, measured.height);
}

void EditBoxImplLinux::refreshInactiveText()
{
    const std::string text = getText();
    setInactiveText(text);
    _label->setVisible(!text.empty());
    _labelPlaceHolder->setVisible(text.empty());
    updateCaret();
}

void EditBoxImplLinux::onEndEditing()
{
    // The handlers of the end may have changed the text or the password flag.
    refreshInactiveText();
}

void EditBoxImplLinux::updateCaret()
{
    if (!_caret)
        return;
    _caret->setVisible(_editing);
    if (!_editing)
        return;
    // After the text, as tall as the font, in the text's colour.
    float x = 5;
    if (_label->isVisible())
        x += _label->getContentSize().width;
    const float half = _fontSize * 0.5f;
    const float middle = _contentSize.height * 0.5f;
    _caret->clear();
    _caret->drawSolidRect(
        Vec2(x + 1, middle - half), Vec2(x + 3, middle + half),
        Color4F(_fontColor.r / 255.f, _fontColor.g / 255.f, _fontColor.b / 255.f, _fontColor.a / 255.f));
}

void EditBoxImplLinux::setPosition(const Vec2& pos)
{
    _position = pos;
    adjustTextInputRect();
}

void EditBoxImplLinux::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

void EditBoxImplLinux::setVisible(bool visible)
{
    (void)visible;
}

void EditBoxImplLinux::setContentSize(const Size& size)
{
    _contentSize = size;
    _label->setPosition(Vec2(5, size.height * 0.5f));
    _labelPlaceHolder->setPosition(Vec2(5, size.height * 0.5f));
    updateCaret();
    adjustTextInputRect();
}

void EditBoxImplLinux::adjustTextInputRect()
{
    if (!_editing)
        return;
    GLView* view = openGLView();
    if (!view)
        return;
    const Rect box(0, 0, _editBox->getContentSize().width, _editBox->getContentSize().height);
    view->setIMETextInputRect(RectApplyTransform(box, _editBox->getNodeToWorldTransform()));
}

void EditBoxImplLinux::updatePosition(float dt)
{
    (void)dt;
    adjustTextInputRect();
}

void EditBoxImplLinux::visit() {}

void EditBoxImplLinux::onEnter()
{
    adjustTextInputRect();
    const std::string text = getText();
    if (!text.empty())
        setInactiveText(text);
}

} // namespace kite::ui
