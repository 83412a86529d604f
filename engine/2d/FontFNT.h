#pragma once

#include <string>

#include "2d/Font.h"
#include "math/Vec2.h"

namespace kite {

class BMFontConfiguration;

// The glyphs of a BMFont file: one ready-made page cut by the file's character rectangles.
class FontFNT : public Font
{
public:
    // Autoreleased; null when the file or its page image cannot be read.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Forgets every BMFont configuration read so far; the files are read again when next asked for.
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(uint16_t firstChar, uint16_t secondChar) const;
    const BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset = Vec2::ZERO);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;
    // Points, added to every cell position.
    Vec2 _imageOffset;
};

} // namespace kite
