#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Data.h"

namespace kite {

struct FontDefinition;

// System-font text on FreeType and fontconfig. A font name is tried as a file (through the file
// utilities), then as a fontconfig family, full or PostScript name, then the default sans-serif
// font is used; characters the font lacks come from whichever installed font has them. Text is
// measured and wrapped (Latin at spaces, CJK between characters) and drawn into premultiplied RGBA.
// Every call takes one lock, so any thread may use it.
class TextRasterizer
{
public:
    // Largest bitmap side and font size in pixels: sizes travel as signed 16-bit values.
    static constexpr int kMaxPixels = 32767;

    // The bitmap that holds a measured text inside a requested box.
    struct Box
    {
        int width = 0;
        int height = 0;
        // Rows from the margin down to the text's top.
        int verticalStart = 0;
        // Room for the outline on every side.
        int margin = 0;
    };
    // text sizes are whole pixels; a requested side of 0 takes the text's; verticalNibble 1 is top,
    // 3 centre, anything else bottom. False when a side would be 0 or above kMaxPixels.
    static bool computeBox(int textWidth, int textHeight, unsigned int requestedWidth, unsigned int requestedHeight,
                           int verticalNibble, bool strokeEnabled, float strokeSize, Box& box);

    struct Line
    {
        // UTF-8, without the line break and without trailing spaces.
        std::string text;
        // Advance width in pixels, kerning included.
        float width = 0.0f;
    };

    static TextRasterizer* getInstance();
    static void destroyInstance();

    ~TextRasterizer();

    // The file of the font that draws fontName's characters; empty when no font can be had.
    std::string resolveFontFile(const std::string& fontName);
    // Lines of the text at fontSize pixels, wrapped at maxWidth when above 0. False when no font can
    // be had or the size is outside 1 to kMaxPixels.
    bool layoutText(const char* text, const std::string& fontName, int fontSize, float maxWidth,
                    std::vector<Line>& lines);
    // The text's size, each side rounded up to whole pixels. False as for layoutText.
    bool measureText(const char* text, const std::string& fontName, int fontSize, float maxWidth, int& width,
                     int& height);
    // align packs the horizontal (low nibble) and vertical (high nibble) alignment. An empty Data
    // on failure, with the out-parameters untouched.
    Data rasterize(const char* text, const FontDefinition& definition, int align, int& width, int& height,
                   bool& hasPremultipliedAlpha);

private:
    TextRasterizer();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace kite
