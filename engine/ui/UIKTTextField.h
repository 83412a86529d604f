#pragma once

#include <string>

#include "2d/TextFieldDelegate.h"
#include "2d/TextFieldTTF.h"

namespace kite::ui {

// The text field inside a TextField widget: a length limit and a password mask, both counted in
// UTF-8 characters, and four flags recording what the keyboard did since the widget last looked.
class UIKTTextField : public TextFieldTTF, public TextFieldDelegate
{
public:
    static UIKTTextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);

    void onEnter() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;

    // Shows the style text once per character of text (at most the max length when it is on).
    void setPasswordText(const std::string& text);
    // Only one printable ASCII character is taken; anything else leaves the old mask.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

protected:
    UIKTTextField();
    ~UIKTTextField() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

} // namespace kite::ui
