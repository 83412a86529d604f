#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace kite {

class Font;
class FontFreeType;
class Texture2D;

// Where one UTF-16 code unit's glyph sits in a font atlas and how it is placed on a line.
struct FontLetterDefinition
{
    uint16_t letterCode = 0;
    // The glyph cell in its page, points.
    float cellX = 0.f;
    float cellY = 0.f;
    float cellWidth = 0.f;
    float cellHeight = 0.f;
    // Pixels from the pen to the cell's left edge, and from the line top down to the cell's top.
    float offsetLeft = 0.f;
    float offsetTop = 0.f;
    int page = 0;
    // False for placeholders and letters the font lacks.
    bool drawable = false;
    // Pen advance, pixels.
    int advance = 0;
    // Empty pixel rows between the cell bottom and the line bottom (TrueType fonts).
    int bottomGap = 0;
};

// Glyph pages (textures) and one letter definition per code unit, built from a font. TrueType
// atlases fill 512 x 512 pages on demand; the others are complete once made. Main thread only.
class FontAtlas : public Ref
{
public:
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    static const char* CMD_PURGE_FONTATLAS;
    static const char* CMD_RESET_FONTATLAS;

    // Retains the font. A TrueType font gets its first, empty page at once.
    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // False when the code unit has none; only outDefinition's drawable flag is cleared then.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition);
    // Rasterises the letters of the text that have no definition yet (TrueType fonts only).
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    void addTexture(Texture2D* texture, int slot);
    // The page; asking for one that does not exist is a caller error (null).
    Texture2D* getTexture(int slot);
    const std::unordered_map<int, Texture2D*>& getTextures() const { return _pages; }
    int getPageCount() const { return static_cast<int>(_pages.size()); }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    int getFontAscender() const { return _fontAscender; }
    const Font* getFont() const { return _font; }

    // For a TrueType atlas of several pages: asks every label holding it to give it back, then to
    // build a fresh one, through two custom events; the atlas may be gone once this returns.
    void purgeTexturesAtlas();
    void relaseTextures();

private:
    void addPage();
    void uploadRows(int fromRow, int toRow);

    Font* _font = nullptr;
    // The same font when it is a TrueType one: only those atlases grow.
    FontFreeType* _fontFreeType = nullptr;
    std::unordered_map<int, Texture2D*> _pages;
    std::unordered_map<char16_t, FontLetterDefinition> _definitions;
    float _commonLineHeight = 0.f;
    int _fontAscender = 0;
    int _pageIndex = 0;
    float _cursorX = 0.f;
    float _cursorY = 0.f;
    float _cellPadding = 0.f;
    int _bytesPerPixel = 1;
    std::vector<unsigned char> _pageBuffer;
    bool _linearFiltering = true;
};

} // namespace kite
