#pragma once

#include <string>

#include "2d/Label.h"
#include "platform/IMEDelegate.h"

namespace kite {

class TextFieldDelegate;

// A system-font label that the input method edits: typed text and backspaces arrive through the
// IME dispatcher while the field is attached. With no text it shows a placeholder in its own
// colour; in secure mode one bullet per byte of the text. The owner's delegate may veto.
class TextFieldTTF : public Label, public IMEDelegate
{
public:
    TextFieldTTF();
    ~TextFieldTTF() override = default;

    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Not owned and not retained.
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }
    // UTF-8 characters of the text.
    int getCharCount() const { return _charCount; }

    // The keyboard shows and hides with a successful attach and detach.
    bool attachWithIME() override;
    bool detachWithIME() override;

    // Stored; shown once there is text.
    void setTextColor(const Color4B& textColor) override;
    void setString(const std::string& text) override;
    // The text, never the bullets or the placeholder.
    const std::string& getString() const override { return _inputText; }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    // What the dispatcher asks and hands the attached field.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }

protected:
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder{127, 127, 127, 255};
    Color4B _colorText = Color4B::WHITE;
    bool _secureTextEntry = false;
};

} // namespace kite
