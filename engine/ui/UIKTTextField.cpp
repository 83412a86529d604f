/*
 * Keeps the real text apart from what is shown: typed text is trimmed to the room left under the
 * limit, handed to TextFieldTTF, and then, in password mode, the label is overwritten with a mask
 * built from _inputText. Deleting repeats that last step. As its own delegate from onEnter on, the
 * field turns keyboard callbacks into flags that stay set until a setter clears them.
 */
#include "ui/UIKTTextField.h"

#include <cstring>
#include <new>

#include "ui/Utf8Characters.h"

namespace kite::ui {

using detail::characterCount;
using detail::firstCharacters;

UIKTTextField::UIKTTextField() = default;

UIKTTextField::~UIKTTextField() = default;

UIKTTextField* UIKTTextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    auto* field = new (std::nothrow) UIKTTextField();
    if (!field)
        return nullptr;
    if (!field->initWithPlaceHolder("", fontName, static_cast<float>(fontSize))) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty())
        field->setPlaceHolder(placeholder);
    return field;
}

void UIKTTextField::onEnter()
{
    TextFieldTTF::onEnter();
    setDelegate(this);
}

void UIKTTextField::insertText(const char* text, size_t len)
{
    std::string input(text);
    // Only a string that is exactly one newline skips the limit; a longer text containing newlines
    // is counted like other text.
    if (input != "\n" && _maxLengthEnabled) {
        const int current = characterCount(_inputText);
        if (current >= _maxLength) {
            if (_passwordEnabled)
                setPasswordText(_inputText);
            // Refused whole; still reported as offered text, as the widget's event promises.
            _insertText = true;
            return;
        }
        const int offered = characterCount(input);
        // With a limit of 5 and 3 characters held, "abcd" is cut to "ab"; len counts bytes, so it
        // has to be taken again from the cut string.
        if (current + offered > _maxLength) {
            input = firstCharacters(input, _maxLength - current);
            len = input.size();
        }
    }
    TextFieldTTF::insertText(input.c_str(), len);
    if (_passwordEnabled && getCharCount() > 0)
        setPasswordText(_inputText);
}

void UIKTTextField::deleteBackward()
{
    TextFieldTTF::deleteBackward();
    if (getCharCount() > 0 && _passwordEnabled)
        setPasswordText(_inputText);
}

void UIKTTextField::setPasswordText(const std::string& text)
{
    int count = characterCount(text);
    if (_maxLengthEnabled && count > _maxLength)
        count = _maxLength;
    std::string mask;
    for (int i = 0; i < count; ++i)
        mask += _passwordStyleText;
    // The qualified call bypasses any TextFieldTTF override of setString, so the mask is drawn
    // without being handed over as input.
    Label::setString(mask);
}

void UIKTTextField::setPasswordStyleText(const std::string& styleText)
{
    if (styleText.size() != 1)
        return;
    // As signed values, bytes from 0x80 up are negative and fail the c < 33 test along with blanks
    // and control characters; 0xC3 becomes -61.
    const signed char c = static_cast<signed char>(styleText[0]);
    if (c < 33 || c == 127)
        return;
    _passwordStyleText = styleText;
}

bool UIKTTextField::onTextFieldAttachWithIME(TextFieldTTF* sender)
{
    (void)sender;
    _attachWithIME = true;
    return false;
}

bool UIKTTextField::onTextFieldDetachWithIME(TextFieldTTF* sender)
{
    (void)sender;
    _detachWithIME = true;
    return false;
}

bool UIKTTextField::onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen)
{
    (void)sender;
    if (nLen == 1 && std::strcmp(text, "\n") == 0)
        return false;
    _insertText = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIKTTextField::onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen)
{
    (void)sender;
    (void)delText;
    (void)nLen;
    _deleteBackward = true;
    return false;
}

} // namespace kite::ui
