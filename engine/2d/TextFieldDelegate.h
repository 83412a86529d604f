#pragma once

#include <cstddef>
#include <cstdint>

namespace kite {

class Mat4;
class Renderer;
class TextFieldTTF;

// What the owner of a TextFieldTTF may forbid. Every answer of true is a veto; the defaults let
// the field go on.
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    // Also offered "\n" (length 1) when return is pressed.
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen)
    {
        (void)sender;
        (void)text;
        (void)nLen;
        return false;
    }
    // The bytes of the last character, about to go.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen)
    {
        (void)sender;
        (void)delText;
        (void)nLen;
        return false;
    }
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags)
    {
        (void)sender;
        (void)renderer;
        (void)transform;
        (void)flags;
        return false;
    }
};

} // namespace kite
