#pragma once

#include <string>

#include "platform/IMEDelegate.h"
#include "ui/EditBoxImpl.h"

namespace kite {
class DrawNode;
class EventListenerTouchOneByOne;
class Label;
} // namespace kite

namespace kite::ui {

// The edit box on Linux. There is no native text field to lay over the view: two labels inside
// the box show the text (bullets for a password) or the placeholder at all times, a caret follows
// the text while editing, and the text arrives as this object's own IME input (SDL text input,
// Backspace, Return, Ctrl+V as one paste). A tap elsewhere or Return ends the editing.
class EditBoxImplLinux : public EditBoxImpl, public IMEDelegate
{
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override { _maxTextLength = maxLength; }
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    bool isEditing() override { return _editing; }
    void setText(const char* text) override;
    // Without object replacement characters (U+FFFC).
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override;
    void onEnter() override;

    void refreshInactiveText();
    void onEndEditing();

    // The labels and the caret, for inspection.
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    DrawNode* getCaret() const { return _caret; }

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _fieldText; }

    void initInactiveLabels(const Size& size);
    void setInactiveText(const std::string& text);
    // Ends the editing; events and the keyboard only when asked (not while being destroyed).
    void endEditing(bool notify);
    // A replacement of nothing by text, refused whole when the result would pass the limit.
    bool shouldChangeText(const std::string& replacement) const;
    void sendEvent(const char* name);
    void updateCaret();
    void adjustTextInputRect();

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    DrawNode* _caret = nullptr;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint{0.5f, 0.5f};
    int _maxTextLength = -1;
    // The field's text as typed, replacement characters included; getText() filters them.
    std::string _fieldText;
    std::string _text;
    std::string _fontName;
    int _fontSize = 0;
    Color4B _fontColor = Color4B::WHITE;
    bool _secure = false;
    bool _editing = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
};

} // namespace kite::ui
