#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Font.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;
struct FT_LibraryRec_;

namespace kite {

class Rect;

// TrueType and OpenType glyphs through FreeType, sized for the screen's content scale factor: plain
// coverage bitmaps, two-channel bitmaps with a stroked outline, or distance fields. A font file is
// read once and shared by every face opened on it. Main thread only.
class FontFreeType : public Font
{
public:
    // Pixels of distance-field margin on each side of a glyph.
    static const int DistanceMapSpread;
    // The widest outline: half a glyph page. A wider one leaves no room for the glyph, and its
    // bitmaps grow with the square of it (10^18 bytes for 10^9).
    static constexpr int MAX_OUTLINE = 256;

    // Not autoreleased: the caller's reference goes to the atlas (see createFontAtlas). Null when
    // the file cannot be read, FreeType refuses it or the size, or the outline is above MAX_OUTLINE.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Closes the library. With faces still open it closes once the last of them goes.
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
    // Faces opened on the file's cached bytes; 0 when none are cached.
    static int getFontDataUsers(const std::string& fontName);
    // The signed distance field of a coverage bitmap: (width + 6) x (height + 6) bytes with the glyph
    // at the top, 3 pixels in from the sides; 128 is the coverage edge, 16 per pixel of distance.
    static std::vector<unsigned char> makeDistanceMap(const unsigned char* img, long width, long height);

    // A new atlas on this font, with the glyph collection prepared; the font's creation reference
    // goes to the atlas.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(uint16_t firstChar, uint16_t secondChar) const;
    int getFontMaxHeight() const override;
    int getFontAscender() const;

    // The glyph's bitmap (outWidth x outHeight; two bytes a pixel with an outline, outline coverage
    // first), its rectangle from the pen in pixels (y is minus the bearing) and its advance. Null for
    // a glyph without pixels; rectangle and advance are zero when the font has no such glyph. The
    // bitmap stays valid until the next glyph is asked for.
    const unsigned char* getGlyphBitmap(uint16_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance);
    // Writes a bitmap of getGlyphBitmap into a 512-pixel-wide page buffer at (posX, posY); pixels
    // outside the 512 x 512 page are not written.
    void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // Pixels; 0 without an outline.
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

protected:
    FontFreeType(bool distanceFieldEnabled = false, int outline = 0);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    static bool initFreeType();
    // The stroked outline's coverage, width x rows bytes; empty when the glyph cannot be stroked.
    bool getGlyphBitmapWithOutline(uint16_t theChar, std::vector<unsigned char>& outBitmap, long& outWidth,
                                   long& outRows);

    static FT_LibraryRec_* _FTlibrary;
    static bool _FTInitialized;

    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.f;
    std::string _fontName;
    // Whether this font counts as a user of the cached bytes of _fontName.
    bool _usesFontData = false;
    // Tight copies of the glyph last asked for.
    std::vector<unsigned char> _fillBitmap;
    std::vector<unsigned char> _outlineBitmap;
};

} // namespace kite
