/*
 * Builds an atlas from a parsed BMFont configuration and its page image, and answers kerning
 * queries from the same configuration. create checks that both can be had; createFontAtlas copies
 * the character rectangles into letter definitions and attaches the image as page 0. The font
 * holds a reference to the configuration for its whole life, since kerning is looked up there long
 * after the atlas is made.
 */
#include "2d/FontFNT.h"

#include <new>

#include "2d/BMFontConfiguration.h"
#include "2d/FontAtlas.h"
#include "renderer/RenderHost.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

namespace {

float contentScaleFactor()
{
    RenderHost* host = RenderHost::peek();
    return host ? host->getContentScaleFactor() : 1.0f;
}

Texture2D* pageImage(const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache && !path.empty() ? cache->addImage(path) : nullptr;
}

} // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    // The image is loaded here just to find out early whether it can be; the font does not keep
    // the pointer.
    if (!configuration || !pageImage(configuration->getAtlasName()))
        return nullptr;
    return ktCreate(new (std::nothrow) FontFNT(configuration, imageOffset));
}

void FontFNT::purgeCachedData()
{
    FNTConfigRemoveCache();
}

// The offset comes in pixels and is kept in points: 8 pixels at a scale of 2 become 4.
FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset)
    : _configuration(theContfig), _imageOffset(imageOffset / contentScaleFactor())
{
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

int FontFNT::getHorizontalKerningForChars(uint16_t firstChar, uint16_t secondChar) const
{
    const auto& amounts = _configuration->getKerningAmounts();
    auto it = amounts.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    // A pair the file does not list has no kerning.
    return it == amounts.end() ? 0 : it->second;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0)
        return nullptr;
    int* sizes = new (std::nothrow) int[text.length()]();
    if (!sizes)
        return nullptr;
    // Entry c is the adjustment between letters c - 1 and c, so entry 0 stays 0. For "AVA", entry
    // 1 holds the pair AV and entry 2 the pair VA.
    for (size_t c = 1; c < text.length(); ++c)
        sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas()
{
    FontAtlas* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    // A configuration without characters or line height cannot lay out text. Releasing the atlas
    // drops its only reference, and with it the atlas's hold on this font.
    if (_configuration->getCharacterDefinitions().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0) {
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = contentScaleFactor();
    const auto& definitions = _configuration->getCharacterDefinitions();
    for (uint32_t id : _configuration->getDefinitionOrder()) {
        const _BMFontDef& font = definitions.at(id);
        FontLetterDefinition letter;
        letter.letterCode = static_cast<uint16_t>(id);
        // Cells are converted to points, while the offsets and the advance below stay in pixels as
        // FontLetterDefinition wants them. A rectangle at x = 64 with a scale of 2 and an image
        // offset of 4 points starts at 36.
        letter.cellX = font.rect.origin.x / scale + _imageOffset.x;
        letter.cellY = font.rect.origin.y / scale + _imageOffset.y;
        letter.cellWidth = font.rect.size.width / scale;
        letter.cellHeight = font.rect.size.height / scale;
        letter.offsetLeft = font.xoffset;
        letter.offsetTop = font.yoffset;
        letter.page = 0;
        letter.drawable = true;
        letter.advance = font.xadvance;
        letter.bottomGap = 0;
        atlas->addLetterDefinition(letter);
    }

    // Asked for again by name, so this can fail even though create succeeded; the half-built atlas
    // is then released.
    Texture2D* texture = pageImage(_configuration->getAtlasName());
    if (!texture) {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace kite
