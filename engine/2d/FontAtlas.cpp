/*
 * Packs glyph bitmaps into 512x512 texture pages and records where each letter lies. For a
 * FreeType font, prepareLetterDefinitions draws missing letters into one memory buffer at a cursor
 * that moves right, then down, then on to a new page, and uploads the changed rows. That buffer
 * mirrors the current page only; earlier pages exist just as textures. With other fonts the
 * constructor makes no page, and textures and definitions come in through addTexture and
 * addLetterDefinition.
 */
#include "2d/FontAtlas.h"

#include <algorithm>
#include <new>

#include "2d/FontFreeType.h"
#include "math/Rect.h"
#include "renderer/RenderHost.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* FontAtlas::CMD_PURGE_FONTATLAS = "__kt_PURGE_FONTATLAS";
const char* FontAtlas::CMD_RESET_FONTATLAS = "__kt_RESET_FONTATLAS";

namespace {

float contentScaleFactor()
{
    // Without a render host, sizes are left unscaled.
    RenderHost* host = RenderHost::peek();
    return host ? host->getContentScaleFactor() : 1.0f;
}

} // namespace

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont)
{
    _font->retain();
    // The same object as _font, so the one retain above covers both pointers.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (!_fontFreeType)
        return;

    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled())
        _cellPadding = 2.0f * FontFreeType::DistanceMapSpread;
    const float outline = _fontFreeType->getOutlineSize();
    if (outline > 0.0f) {
        _commonLineHeight += 2.0f * outline;
        // Outlined glyphs take two bytes per pixel, which makes addPage choose AI88 instead of A8
        // and doubles the buffer from 262,144 to 524,288 bytes.
        _bytesPerPixel = 2;
    }
    _pageBuffer.assign(static_cast<size_t>(CacheTextureWidth) * CacheTextureHeight * _bytesPerPixel, 0);
    addPage();
}

FontAtlas::~FontAtlas()
{
    _font->release();
    relaseTextures();
}

void FontAtlas::relaseTextures()
{
    for (auto& page : _pages)
        page.second->release();
    _pages.clear();
}

void FontAtlas::addPage()
{
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    if (_pageIndex > 0 && !_linearFiltering)
        texture->setAliasTexParameters();
    const auto format = _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    // The whole buffer becomes the first content of the page, so it must be cleared before a later
    // page is added.
    texture->initWithData(_pageBuffer.data(), static_cast<ssize_t>(_pageBuffer.size()), format, CacheTextureWidth,
                          CacheTextureHeight, Size(CacheTextureWidth, CacheTextureHeight));
    addTexture(texture, _pageIndex);
    // addTexture took its own reference, so the one from new is dropped here.
    texture->release();
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    auto it = _pages.find(slot);
    if (it != _pages.end()) {
        ktRetainAssign(it->second, texture);
    } else {
        texture->retain();
        _pages.emplace(slot, texture);
    }
}

Texture2D* FontAtlas::getTexture(int slot)
{
    auto it = _pages.find(slot);
    return it == _pages.end() ? nullptr : it->second;
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition)
{
    _definitions[letterDefinition.letterCode] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition)
{
    auto it = _definitions.find(letterCharUTF16);
    if (it == _definitions.end()) {
        // Only this field is written for an unknown letter; the rest of the output keeps its old
        // values.
        outDefinition.drawable = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

void FontAtlas::uploadRows(int fromRow, int toRow)
{
    // A line height of a page or more would reach past the buffer.
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, CacheTextureHeight);
    Texture2D* page = getTexture(_pageIndex);
    if (!page || toRow <= fromRow)
        return;
    // Rows are uploaded at full width, so the byte offset is a plain product: row 100 with two
    // bytes per pixel starts at 102,400.
    const size_t offset = static_cast<size_t>(fromRow) * CacheTextureWidth * _bytesPerPixel;
    page->updateWithData(_pageBuffer.data() + offset, 0, fromRow, CacheTextureWidth, toRow - fromRow);
}

// Returns true even when no letter was new; false means that the font is not a FreeType one and
// glyphs cannot be made on demand.
bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String)
{
    if (!_fontFreeType)
        return false;

    const float pad = _cellPadding;
    const float half = pad / 2.0f;
    const float scale = contentScaleFactor();
    const int bottom = static_cast<int>(_commonLineHeight - static_cast<float>(_fontAscender));
    // First row that still has to be uploaded. It may already hold older letters, which the buffer
    // still contains, so sending the row again keeps them.
    int startY = static_cast<int>(_cursorY);
    bool added = false;

    for (char16_t code : utf16String) {
        // Also skips repeats within the string, since each letter is stored at the end of its
        // pass.
        if (_definitions.find(code) != _definitions.end())
            continue;
        added = true;

        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        const unsigned char* bitmap = _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, advance);

        FontLetterDefinition definition;
        definition.letterCode = code;
        if (bitmap) {
            definition.drawable = true;
            definition.cellWidth = rect.size.width + pad;
            definition.cellHeight = rect.size.height + pad;
            definition.offsetLeft = rect.origin.x + half;
            definition.offsetTop = static_cast<float>(_fontAscender) + rect.origin.y - half;
            definition.bottomGap =
                static_cast<int>(static_cast<float>(bottom) - (definition.cellHeight + rect.origin.y + half));
            definition.advance = advance;

            // A cell 20 wide at x 500 would end at 520, past 512, so it starts a new row. With a
            // line height of 40, moving from y 440 to 480 would need 520 rows, so a new page is
            // opened as well.
            if (_cursorX + definition.cellWidth > CacheTextureWidth) {
                _cursorY += _commonLineHeight;
                _cursorX = 0;
                if (_cursorY + _commonLineHeight >= CacheTextureHeight) {
                    // The full page must be sent before the buffer is wiped and _pageIndex moves
                    // on, because uploadRows writes to the current page.
                    uploadRows(startY, CacheTextureHeight);
                    startY = 0;
                    _cursorY = 0;
                    std::fill(_pageBuffer.begin(), _pageBuffer.end(), 0);
                    ++_pageIndex;
                    addPage();
                }
            }
            _fontFreeType->renderCharAt(_pageBuffer.data(), static_cast<int>(_cursorX), static_cast<int>(_cursorY),
                                        bitmap, bitmapWidth, bitmapHeight);

            definition.cellX = _cursorX;
            definition.cellY = _cursorY;
            definition.page = _pageIndex;
            _cursorX += definition.cellWidth + 1;

            // The cursor and the drawing above work in texture pixels; only the stored cell is
            // scaled. At a scale of 2, a cell at x 100 is recorded at 50.
            definition.cellWidth /= scale;
            definition.cellHeight /= scale;
            definition.cellX /= scale;
            definition.cellY /= scale;
        } else {
            // A glyph-less letter (a space) still takes room when it advances.
            definition.drawable = advance != 0;
            definition.advance = advance;
            _cursorX += 1;
        }
        // Letters without a bitmap are stored too, so the font is not asked for them again.
        _definitions[code] = definition;
    }

    // Covers the rows touched since the start or since the last page change.
    if (added)
        uploadRows(startY, static_cast<int>(_cursorY + _commonLineHeight));
    return true;
}

// Clears nothing itself but announces the purge to listeners, and only for a FreeType atlas that
// has grown to two pages or more.
void FontAtlas::purgeTexturesAtlas()
{
    if (!_fontFreeType || _pages.size() < 2)
        return;
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher)
        return;
    // The first event may free this atlas: from here on it is only the identity labels compare.
    void* identity = this;
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, identity);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, identity);
}

} // namespace kite
