#pragma once

#include <string>

namespace kite {

// Which glyphs a TrueType font atlas prepares up front.
enum class GlyphCollection
{
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3
};

// What a TrueType label asks of its font; copied by value. customGlyphs may borrow the caller's
// characters; setCustomGlyphs instead keeps a copy that travels with every copy of the
// configuration, for texts whose owner may go away first (a script's string, for instance).
struct _ttfConfig
{
    std::string fontFilePath;
    int fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;

    _ttfConfig(const char* filePath = "", int size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
               const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0);
    _ttfConfig(const _ttfConfig& other);
    _ttfConfig& operator=(const _ttfConfig& other);

    // Points customGlyphs at a copy of the text that this configuration owns.
    void setCustomGlyphs(const std::string& text);
    // Whether customGlyphs points at such a copy rather than at borrowed characters.
    bool ownsCustomGlyphs() const;

private:
    std::string _customGlyphsCopy;
};

} // namespace kite
