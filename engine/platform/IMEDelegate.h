#pragma once

#include <cstddef>
#include <string>

#include "math/Rect.h"

namespace kite {

// Keyboard frame before and after a change, in design points (origin bottom left).
struct IMEKeyboardNotificationInfo
{
    Rect begin;
    Rect end;
    float duration = 0;
};

// Something that can take typed text. Known to the IME dispatcher for its whole life.
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* text, size_t len)
    {
        (void)text;
        (void)len;
    }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }
};

} // namespace kite
