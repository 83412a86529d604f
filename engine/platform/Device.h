#pragma once

#include "base/Data.h"

namespace kite {

struct FontDefinition;

// Static services of the machine the game runs on: screen density, keeping the screen awake, and
// drawing system-font text into RGBA bitmaps for labels.
class Device
{
public:
    // Low nibble horizontal (1 left, 2 right, 3 centre), high nibble vertical (1 top, 2 bottom, 3 centre).
    enum class TextAlign
    {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11
    };

    // Dots per inch of the screen. The KITE_DPI environment setting wins; otherwise the display's
    // density once a window exists; otherwise 163, a plain phone screen.
    static int getDPI();

    // Acceleration events flow while enabled, one per interval (0.02 seconds unless set).
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // True keeps the screen from blanking or dimming while the game runs.
    static void setKeepScreenOn(bool value);

    // Width x height x 4 bytes of premultiplied RGBA, rows from the top. On failure (no text, no
    // usable font, a side above 32,767 pixels) an empty Data and the out-parameters untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

} // namespace kite
