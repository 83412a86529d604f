#pragma once

#include <string>
#include <unordered_map>

#include "2d/TTFConfig.h"
#include "math/Vec2.h"

namespace kite {

class FontAtlas;
class Texture2D;

// Shares font atlases between labels under a key made from the font request. The cache holds no
// reference of its own: an atlas's count is its number of holders, and its entry goes with the
// last of them. Main thread only.
class FontAtlasCache
{
public:
    // Each getter hands the caller one reference: the cached atlas retained once more, or a new one.
    // Null, with the cache unchanged, when the font cannot be built.
    static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
    // The first request's image offset holds for every later one: it is not part of the key.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives a holder's reference back; false, releasing nothing, for an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Lets every multi-page TrueType atlas start over with what its labels show.
    static void purgeCachedData();

    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);
    // The cached atlas under the key, or null; the count is not touched.
    static FontAtlas* peekFontAtlas(const std::string& key);
    static size_t getCachedAtlasCount() { return _atlasMap.size(); }

private:
    template <class Build> static FontAtlas* lookUpOrBuild(const std::string& key, Build build);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

} // namespace kite
