/*
 * Turns a font request into a string key and hands out the atlas stored under it, building the
 * font and its atlas when there is none. The getters differ in the key they make and the font
 * class they build; lookUpOrBuild does the finding, counting and storing for them. The map holds
 * plain pointers that own nothing, so holders must give an atlas back through releaseFontAtlas: a
 * last release() made directly on the atlas would leave a dangling entry here.
 */
#include "2d/FontAtlasCache.h"

#include <utility>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontCharMap.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "renderer/RenderHost.h"
#include "renderer/Texture2D.h"

namespace kite {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

// Joins the name, a tag for the glyph set, "df" for distance fields and the size: "a.ttf" at size
// 24, DYNAMIC with a distance field, gives "a.ttf_DYNAMIC_df24". The text is the identity of an
// atlas, so whatever changes the glyphs' look has to be in it or in what a getter adds.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField)
{
    std::string name = fontFileName;
    switch (theGlyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField)
        name += "df";
    return name + std::to_string(size);
}

template <class Build> FontAtlas* FontAtlasCache::lookUpOrBuild(const std::string& key, Build build)
{
    auto it = _atlasMap.find(key);
    if (it != _atlasMap.end()) {
        // The extra reference belongs to the caller.
        it->second->retain();
        return it->second;
    }
    // A new atlas already carries the one reference its creation gave it. That goes to the caller,
    // so there is no retain here.
    FontAtlas* atlas = build();
    if (atlas)
        _atlasMap.emplace(key, atlas);
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config)
{
    // An outline of 1 or more switches the distance field off: the two are not combined.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    int size = config.fontSize;
    if (useDistanceField) {
        RenderHost* host = RenderHost::peek();
        const float scale = host ? host->getContentScaleFactor() : 1.0f;
        // Distance field glyphs are scaled when drawn, so config.fontSize is dropped and labels of
        // different sizes share one atlas. Dividing by the scale cancels the multiplication
        // FontFreeType does when it sets the face size.
        size = static_cast<int>(static_cast<float>(Label::DistanceFieldFontSize) / scale);
    }
    const std::string key = generateFontName(config.fontFilePath, size, GlyphCollection::DYNAMIC, useDistanceField) +
                            "_outline_" + std::to_string(config.outlineSize);
    return lookUpOrBuild(key, [&]() -> FontAtlas* {
        FontFreeType* font = FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs,
                                                  useDistanceField, config.outlineSize);
        return font ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    return lookUpOrBuild(key, [&]() -> FontAtlas* {
        FontFNT* font = FontFNT::create(fontFileName, imageOffset);
        return font ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    return lookUpOrBuild(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(plistFile);
        return font ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // The key below needs the texture's name, so null has to leave before it.
    if (!texture)
        return nullptr;
    const std::string name = "name:" + std::to_string(texture->getName()) + "_" + std::to_string(itemWidth) + "_" +
                             std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return lookUpOrBuild(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
        return font ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    // The whole path: two long paths must never share one atlas.
    const std::string name = "name:" + charMapFile + "_" + std::to_string(itemWidth) + "_" +
                             std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return lookUpOrBuild(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
        return font ? font->createFontAtlas() : nullptr;
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second != atlas)
            continue;
        // A count of 1 means the caller is the last holder. The entry must go while the atlas is
        // still alive, or the map would keep a pointer to freed memory.
        if (atlas->getReferenceCount() == 1)
            _atlasMap.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

FontAtlas* FontAtlasCache::peekFontAtlas(const std::string& key)
{
    auto it = _atlasMap.find(key);
    return it == _atlasMap.end() ? nullptr : it->second;
}

void FontAtlasCache::purgeCachedData()
{
    // Purging erases entries and adds new ones, and may free atlases the copy still names: each is
    // looked up again before it is touched.
    const std::vector<std::pair<std::string, FontAtlas*>> entries(_atlasMap.begin(), _atlasMap.end());
    for (const auto& entry : entries) {
        auto it = _atlasMap.find(entry.first);
        // The pointers are compared without being followed, so an entry whose atlas was freed or
        // replaced in the meantime is skipped.
        if (it != _atlasMap.end() && it->second == entry.second)
            entry.second->purgeTexturesAtlas();
    }
}

} // namespace kite
