/*
 * Declares the text element of a rich text.
 */
#pragma once

#include <string>

#include "ui/RichElement.h"

namespace kite::ui {

// A run of text in one font, size and colour.
class RichElementText : public RichElement
{
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    // Kept whole; RichText cuts a copy by characters when wrapping. Ten characters 200 wide with
    // 100 left overstep by 0.5, so five stay on the line.
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.f;
};

} // namespace kite::ui
