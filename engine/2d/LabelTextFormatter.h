#pragma once

namespace kite {

class Label;

// Lays out the letters of a font-atlas label: places every code unit on lines, breaks lines wider
// than the wrapping width by rewriting the text with line feeds, and shifts lines for centre or
// right alignment. Lengths are pixels; letter positions and the content size are points.
class LabelTextFormatter
{
public:
    // Records every letter and sets the content size; false for an empty text.
    static bool createStringSprites(Label* label);
    // Rewrites the text with line breaks from the letters already placed, then recounts lines and
    // kernings.
    static bool multilineText(Label* label);
    // Widens the content to the label's width and shifts each line to its alignment.
    static bool alignText(Label* label);
};

} // namespace kite
