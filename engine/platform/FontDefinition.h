#pragma once

#include <cstdint>
#include <string>

#include "base/Types.h"
#include "math/Size.h"

namespace kite {

enum class TextHAlignment
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2
};

enum class TextVAlignment
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2
};

// Describes one text to rasterise with a system or shipped font. Sizes are in pixels by the time
// the record reaches the rasteriser, which never reads the alignments (they travel as a separate
// argument) or the shadow: labels draw shadows themselves.
struct FontDefinition
{
    std::string fontName;
    int32_t fontSize = 0;
    TextHAlignment fontAlignmentH = TextHAlignment::CENTER;
    TextVAlignment fontAlignmentV = TextVAlignment::TOP;
    // Zero: the text's own size.
    Size fontDimensions;
    Color3B fontFillColor{255, 255, 255};
    uint8_t fontAlpha = 255;
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;
    bool strokeEnabled = false;
    Color3B strokeColor{0, 0, 0};
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

} // namespace kite
