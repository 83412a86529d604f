/*
 * A label that the user can type into. The typed text lives in _inputText, while the label shows
 * that text, bullets in secure mode, or the placeholder when nothing is typed. Edits from the
 * input method go through insertText and deleteBackward, which ask the delegate first and mostly
 * end in setString, where text, display, colour and character count are brought into step.
 */
#include "2d/TextFieldTTF.h"

#include "2d/TextFieldDelegate.h"
#include "platform/GLView.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// In UTF-8 each byte after a character's first has the form 10xxxxxx.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts lead bytes, so "é", stored as C3 A9, is one character.
int characterCount(const std::string& text)
{
    int count = 0;
    for (char c : text) {
        if (!isContinuationByte(c))
            ++count;
    }
    return count;
}

} // namespace

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    showPlaceHolder();
    return true;
}

void TextFieldTTF::showPlaceHolder()
{
    // The base class versions are called on purpose: this class's own setters would store the
    // placeholder's colour and text as the user's.
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

bool TextFieldTTF::attachWithIME()
{
    const bool attached = IMEDelegate::attachWithIME();
    // The keyboard is asked for only once attaching has succeeded, and a missing view is
    // tolerated.
    if (attached) {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME()
{
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(false);
    }
    return detached;
}

bool TextFieldTTF::canAttachWithIME()
{
    // The delegate's true means a veto, hence the negation; without a delegate nothing is
    // forbidden.
    return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true;
}

bool TextFieldTTF::canDetachWithIME()
{
    return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true;
}

// Takes text up to the first newline and treats that newline as the return key. "ab\ncd" inserts
// "ab", then offers "\n" to the delegate; "cd" is dropped. A veto of the text also skips the
// return handling.
void TextFieldTTF::insertText(const char* text, size_t len)
{
    std::string insert(text, len);
    const size_t newline = insert.find('\n');
    if (newline != std::string::npos) {
        insert.resize(newline);
        len = newline;
    }
    if (len > 0) {
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), len))
            return;
        _charCount += characterCount(insert);
        setString(_inputText + insert);
    }
    if (newline == std::string::npos)
        return;
    // Return ends the editing unless the delegate keeps it.
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    const size_t length = _inputText.length();
    if (length == 0)
        return;
    // Steps back over continuation bytes to the lead byte, so a whole character goes at once: for
    // "aé" the count becomes 2 and "a" remains.
    size_t count = 1;
    while (count < length && isContinuationByte(_inputText[length - count]))
        ++count;
    // The pointer leads into _inputText itself, so the delegate sees the bytes before they are
    // removed.
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + length - count, count))
        return;
    if (count >= length) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, length - count));
}

void TextFieldTTF::setTextColor(const Color4B& textColor)
{
    _colorText = textColor;
    // While the placeholder is showing, the colour is only stored; setString applies it once there
    // is text.
    if (!_inputText.empty())
        Label::setTextColor(_colorText);
}

void TextFieldTTF::setString(const std::string& text)
{
    std::string display;
    if (!text.empty()) {
        _inputText = text;
        if (_secureTextEntry) {
            display.reserve(_inputText.size() * 3);
            for (size_t i = 0; i < _inputText.size(); ++i)
                display += "\xE2\x80\xA2";
        } else {
            display = text;
        }
    } else {
        _inputText.clear();
    }
    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
    // Counted from the typed text, so neither the placeholder nor the bullets affect it.
    _charCount = characterCount(_inputText);
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color)
{
    setColorSpaceHolder(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color)
{
    _colorSpaceHolder = color;
    if (_inputText.empty())
        Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    _placeHolder = text;
    if (_inputText.empty())
        showPlaceHolder();
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        // Setting the same text again rebuilds the display in the new mode.
        setString(_inputText);
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A veto here skips the label's own visit for this pass.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags))
        return;
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace kite
