/*
 * Builds and copies font configurations while keeping customGlyphs valid. The pointer either
 * borrows the caller's characters or points into the configuration's own string, and both copy
 * operations ask the source which case holds before choosing what to do.
 */
#include "2d/TTFConfig.h"

namespace kite {

_ttfConfig::_ttfConfig(const char* filePath, int size, GlyphCollection glyphCollection,
                       const char* customGlyphCollection, bool useDistanceField, int outline)
    : fontFilePath(filePath ? filePath : ""), fontSize(size), glyphs(glyphCollection),
      customGlyphs(customGlyphCollection), distanceFieldEnabled(useDistanceField), outlineSize(outline)
{
}

_ttfConfig::_ttfConfig(const _ttfConfig& other)
    : fontFilePath(other.fontFilePath), fontSize(other.fontSize), glyphs(other.glyphs),
      customGlyphs(other.customGlyphs), distanceFieldEnabled(other.distanceFieldEnabled), outlineSize(other.outlineSize)
{
    // The pointer taken over above still aims at the other's string, so an owned text is copied
    // and the pointer aimed at this copy.
    if (other.ownsCustomGlyphs())
        setCustomGlyphs(other._customGlyphsCopy);
}

_ttfConfig& _ttfConfig::operator=(const _ttfConfig& other)
{
    if (this == &other)
        return *this;
    fontFilePath = other.fontFilePath;
    fontSize = other.fontSize;
    glyphs = other.glyphs;
    distanceFieldEnabled = other.distanceFieldEnabled;
    outlineSize = other.outlineSize;
    // A copy must never point into the other configuration's storage.
    if (other.ownsCustomGlyphs()) {
        setCustomGlyphs(other._customGlyphsCopy);
    } else {
        customGlyphs = other.customGlyphs;
        _customGlyphsCopy.clear();
    }
    return *this;
}

void _ttfConfig::setCustomGlyphs(const std::string& text)
{
    _customGlyphsCopy = text;
    // Taken after the assignment, which may move the string's buffer.
    customGlyphs = _customGlyphsCopy.c_str();
}

bool _ttfConfig::ownsCustomGlyphs() const
{
    // Compares addresses, not characters: a borrowed text with equal content does not count as
    // owned.
    return customGlyphs && customGlyphs == _customGlyphsCopy.c_str();
}

} // namespace kite
