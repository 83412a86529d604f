/*
 * Declares the input widget that callers use in place of the inner UIKTTextField. The text,
 * placeholder, limit and keyboard flags are read from that inner field, while the font name and
 * size, password style, touch size and callbacks are kept here. The protected event methods all
 * lead to dispatchEvent, and update is what calls them.
 */
#pragma once

#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "platform/FontDefinition.h"
#include "ui/Widget.h"

namespace kite::ui {

// Only a pointer is held, so users of this header do not need the inner field's definition.
class UIKTTextField;

// Engine-drawn text input: a tap opens the keyboard through the IME dispatcher, the typed text
// shows in the inner field, and what the keyboard did is reported once per frame from update.
class TextField : public Widget
{
public:
    // The values are written out because dispatchEvent passes them as plain ints to the studio
    // callback; renumbering them changes what it receives.
    enum class EventType
    {
        ATTACH_WITH_IME = 0,
        DETACH_WITH_IME = 1,
        INSERT_TEXT = 2,
        DELETE_BACKWARD = 3
    };
    using EventCallback = std::function<void(Ref*, EventType)>;
    using LegacyEventSelector = void (Ref::*)(Ref*, EventType);

    TextField();
    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    // For the object factory.
    static Ref* createInstance();

    void setTouchSize(const Size& size);
    Size getTouchSize() const;
    // The size given to setTouchSize counts only while this is on; otherwise hitTest uses the
    // widget's normal test.
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const;
    void setTextColor(const Color4B& textColor);

    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    // A name that is an existing file is a TrueType font; any other is a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }

    void setString(const std::string& text);
    const std::string& getString() const;
    // The length of what is shown, placeholder or mask included.
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    // The pointer refers to the stored string, so it must not be kept past the next style change
    // or the end of the field.
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    // The four flag pairs below are pending reports: update sends the event for a raised flag and
    // lowers it. Raising one by hand therefore causes an event at the next update, while
    // attachWithIME is the call that asks for the keyboard.
    bool getAttachWithIME() const;
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);

    // Holds one callback, so a second call replaces the first, and an empty function stops the
    // reports.
    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }
    void attachWithIME();
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);

    // Called when a touch begins outside the field; an override that skips the base version leaves
    // the keyboard attached.
    virtual void didNotSelectSelf();
    virtual Size getAutoRenderSize();

    std::string getDescription() const override;
    void onEnter() override;
    void update(float dt) override;
    bool init() override;
    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    ~TextField() override;

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void attachWithIMEEvent();
    void detachWithIMEEvent();
    void insertTextEvent();
    void deleteBackwardEvent();
    void dispatchEvent(EventType type);
    void textfieldRendererScaleChangedWithSize();
    void rendererChanged();

    // Null until initRenderer has run. The methods use it without a check, so the field must be
    // initialised before they are called.
    UIKTTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0;
    float _touchHeight = 0;
    bool _useTouchArea = false;
    Ref* _textFieldEventListener = nullptr;
    LegacyEventSelector _textFieldEventSelector = nullptr;
    EventCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // 0: system font, 1: TrueType file.
    int _fontType = 0;
};

} // namespace kite::ui
