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

// Drop shadow of a system-font text. The rasteriser ignores it; labels draw shadows themselves.
struct FontShadow
{
    bool enabled = false;
    Size offset;
    float blur = 0.0f;
    float opacity = 0.0f;
};

struct FontStroke
{
    bool enabled = false;
    Color3B color{0, 0, 0};
    uint8_t alpha = 255;
    float size = 0.0f;
};

// Describes one text to rasterise with a system or shipped font. Sizes are in pixels by the time
// the record reaches the rasteriser.
struct FontDefinition
{
    std::string fontName;
    int32_t fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    // Zero: the text's own size.
    Size dimensions;
    Color3B fontFillColor{255, 255, 255};
    uint8_t fontAlpha = 255;
    FontShadow shadow;
    FontStroke stroke;
};

} // namespace kite
