#pragma once

#include <string>

#include "2d/TTFConfig.h"
#include "base/Ref.h"

namespace kite {

class FontAtlas;

// A source of glyphs for font-atlas labels: TrueType files, BMFont files and char maps.
class Font : public Ref
{
public:
    // The printable ASCII characters and a space, UTF-8.
    static const char* _glyphNEHE;
    // '"', '!', the rest of printable ASCII, the Latin-1 letters and signs, and a space, UTF-8.
    static const char* _glyphASCII;

    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning in pixels per code unit (entry c moves unit c against unit c - 1); count is set to
    // the text's length. Null for an empty text; the caller frees the array with delete[].
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The characters to prepare up front: the custom string, or the named collection; null for none.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

protected:
    Font() = default;
    ~Font() override;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    char* _customGlyphs = nullptr;
};

} // namespace kite
