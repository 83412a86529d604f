/*
 * Gives callers one widget interface over a text field that differs by platform. A box is usable
 * once an init method has succeeded, which the create methods take care of; from then on it owns
 * its field until it is destroyed. Settings go down from the widget to the field, while text is
 * read back from the field. Position, size, anchor and visibility are overridden so that the field
 * hears of each change after the widget has taken it.
 */
#pragma once

#include <string>

#include "platform/IMEDelegate.h"
#include "ui/Widget.h"

namespace kite::ui {

// Declared but not included: EditBoxImpl.h includes this header for the nested enums, so including
// it here would make a circle.
class EditBoxImpl;
class Scale9Sprite;

// A text input over a nine-slice background whose field is the platform's own (EditBoxImpl).
// The widget keeps the settings and passes them on; scripts hear "began", "changed", "ended" and
// "return" through one handler. Keyboard notifications reach it as an IME delegate, but it never
// takes the keyboard itself: its platform field does.
class EditBox : public Widget, public IMEDelegate
{
public:
    enum class KeyboardReturnType
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4
    };
    // A hint for on-screen keyboards; the Linux field ignores it.
    enum class InputMode
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6
    };
    // On Linux PASSWORD alone has an effect, and choosing another flag afterwards doesn't lift it.
    enum class InputFlag
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4
    };

    EditBox();
    static EditBox* create(const Size& size, const std::string& normalBackgroundFile,
                           TextureResType texType = TextureResType::LOCAL);
    // Only the normal sprite is used.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    // Call one init method, once per box: each makes a new field and overwrites the pointer to the
    // one before.
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalBackgroundFile,
                                         TextureResType texType = TextureResType::LOCAL);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    // The platform field's text is the truth; empty without one.
    void setText(const char* text);
    // Never null. The pointer is for short use; copy the text to keep it.
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const;

    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);

    void setInputMode(InputMode inputMode);
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);
    void setMaxLength(int maxLength);
    // The last value given to setMaxLength, or 0 before that; the field isn't asked.
    int getMaxLength() const { return _maxLength; }

    // Takes the place of any earlier handler. 0 stands for none.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _editBoxHandler; }

    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    std::string getDescription() const override;
    using Widget::setPosition;
    // Hides Widget's other setPosition overloads, hence the using line above.
    void setPosition(const Vec2& pos) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ~EditBox() override;

    void adaptRenderers() override;
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    // Expects the field and the background to be set already, as it sizes both; the background may
    // be null.
    void initCommon(const Size& size);
    // Takes a float because it is scheduled as a timer callback, ten times a second.
    void updatePosition(float dt);

    // Owned: made by init, deleted by the destructor.
    EditBoxImpl* _editBoxImpl = nullptr;
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;
    // Null when no background was given or none could be made.
    Scale9Sprite* _backgroundSprite = nullptr;
    // The text last passed to setText. Typing doesn't change it, so getText reads the field
    // instead.
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    // -1 until a size is set, which holds back setFontName's call to the field.
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText = Color4B::WHITE;
    Color4B _colPlaceHolder{166, 166, 166, 255};
    int _maxLength = 0;
    // How far the view was asked to move for the keyboard, kept so that hiding can reverse it.
    float _adjustHeight = 0;
    int _editBoxHandler = 0;
    // The background takes the widget's size at the next visit.
    bool _backgroundSizeDirty = true;
};

} // namespace kite::ui
