/*
 * Builds a text run from plain values; RichText makes the labels at layout and may cut one run
 * into several lines.
 */
#include "ui/RichElementText.h"

#include <new>

namespace kite::ui {

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize)
{
    return ktCreate(new (std::nothrow) RichElementText(),
                    [&](RichElementText* made) { return made->init(tag, color, opacity, text, fontName, fontSize); });
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize)
{
    RichElement::init(tag, color, opacity);
    _type = Type::TEXT;
    _text = text;
    // A font file or a system font name: RichText uses it as a file if one exists.
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

} // namespace kite::ui
