/*
 * Draws a map image as atlas quads, one for each pixel whose red byte is not zero. Loading runs in
 * a fixed order: read the image, count the non-empty cells, create the atlas with that count, then
 * write the quads and note each quad's index under its cell's key. A later tile change uses that
 * key to rewrite a single quad in place, so the number of quads does not grow after loading. The
 * image stays in memory after loading because lookups and changes work on its pixels.
 */
#include "2d/TileMapAtlas.h"

#include <new>
#include <string>

#include "platform/FileUtils.h"
#include "platform/TGAlib.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// Cell (3, 12) becomes "3,12"; the comma keeps pairs such as (1, 23) and (12, 3) apart.
std::string keyOf(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight)
{
    return ktCreate(new (std::nothrow) TileMapAtlas(),
                    [&](TileMapAtlas* atlas) { return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

TileMapAtlas::TileMapAtlas() = default;

TileMapAtlas::~TileMapAtlas()
{
    releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight)
{
    loadTGAfile(mapFile);
    // Only 3-byte pixels are read: any other layout would be read past its end.
    if (!_TGAInfo || _TGAInfo->status != TGA_OK || _TGAInfo->pixelDepth != 24 || !_TGAInfo->imageData) {
        releaseMap();
        return false;
    }
    // Must precede the base init, which takes the count as the atlas size.
    calculateItemsToRender();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender))
        return false;
    // A texture without one whole item across has no tiles to cut.
    if (_itemsPerRow <= 0)
        return false;
    // Needs the atlas and _itemsPerRow, both set up by the base init above.
    updateAtlasValues();
    setContentSize(
        Size(static_cast<float>(_TGAInfo->width * _itemWidth), static_cast<float>(_TGAInfo->height * _itemHeight)));
    return true;
}

void TileMapAtlas::loadTGAfile(const std::string& file)
{
    // Frees an earlier map first; if the file is not found, _TGAInfo then stays null, which
    // initWithTileFile reports as failure.
    releaseMap();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (!path.empty())
        _TGAInfo = tgaLoad(path.c_str());
}

void TileMapAtlas::calculateItemsToRender()
{
    _itemsToRender = 0;
    const long pixels = static_cast<long>(_TGAInfo->width) * _TGAInfo->height;
    for (long i = 0; i < pixels; ++i) {
        if (_TGAInfo->imageData[i * 3] != 0)
            ++_itemsToRender;
    }
}

// On a map 10 cells wide, position (3.7, 2) truncates to cell (3, 2) and gives (3 + 2 * 10) * 3 =
// 69.
long TileMapAtlas::pixelOffset(const Vec2& position) const
{
    if (!_TGAInfo || !_TGAInfo->imageData)
        return -1;
    // The negated comparisons also turn away NaN, for which every comparison is false, before the
    // casts below.
    if (!(position.x >= 0.0f) || !(position.y >= 0.0f) || position.x >= _TGAInfo->width ||
        position.y >= _TGAInfo->height)
        return -1;
    const long x = static_cast<long>(position.x);
    const long y = static_cast<long>(position.y);
    return (x + y * _TGAInfo->width) * 3;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    const long at = pixelOffset(position);
    if (at < 0)
        return Color3B(0, 0, 0);
    const unsigned char* pixel = _TGAInfo->imageData + at;
    return Color3B(pixel[0], pixel[1], pixel[2]);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    const long at = pixelOffset(position);
    if (at < 0)
        return;
    unsigned char* pixel = _TGAInfo->imageData + at;
    // An empty cell got no quad at load time, so there is nothing to rewrite for it.
    if (pixel[0] == 0)
        return;
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    // Truncates as pixelOffset does, so a fractional position finds the same cell's key.
    auto index = _posToAtlasIndex.find(keyOf(static_cast<int>(position.x), static_cast<int>(position.y)));
    if (index != _posToAtlasIndex.end())
        updateAtlasValueAt(position, tile, index->second.asInt());
}

// Writes the whole quad at the index: texture coordinates, corners and colour. Tile numbers run
// along the rows of the texture: with 8 items per row, tile 19 is column 3, row 2. For 32-pixel
// items in a 256-pixel-wide texture, left is 96 / 256 = 0.375 and right is 0.5.
void TileMapAtlas::updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index)
{
    if (!_textureAtlas || index < 0 || index >= _textureAtlas->getCapacity())
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture || _itemsPerRow <= 0)
        return;
    const auto x = static_cast<int>(pos.x);
    const auto y = static_cast<int>(pos.y);
    // Item sizes are scaled to pixels because the texture's size is measured in pixels.
    const float csf = Director::getInstance()->getContentScaleFactor();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * csf;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * csf;
    const unsigned int tile = value.r;
    const unsigned int column = tile % static_cast<unsigned int>(_itemsPerRow);
    const unsigned int row = tile / static_cast<unsigned int>(_itemsPerRow);
    const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
    const float right = left + itemWidthInPixels / textureWide;
    const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
    const float bottom = top + itemHeightInPixels / textureHigh;

    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[index];
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);

    const auto w = static_cast<float>(_itemWidth);
    const auto h = static_cast<float>(_itemHeight);
    // Map row 0 lies at the bottom of the node: with 32 by 32 items, cell (2, 1) has its lower
    // left corner at (64, 32).
    const float fx = static_cast<float>(x) * w;
    const float fy = static_cast<float>(y) * h;
    quad.bl.vertices = Vec3(fx, fy, 0);
    quad.br.vertices = Vec3(fx + w, fy, 0);
    quad.tl.vertices = Vec3(fx, fy + h, 0);
    quad.tr.vertices = Vec3(fx + w, fy + h, 0);

    const Color3B& colour = getDisplayedColor();
    const Color4B colour4(colour.r, colour.g, colour.b, getDisplayedOpacity());
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour4;

    // Only raises the count: index 5 with 3 quads in use adds 3, while rewriting a quad already in
    // use adds none.
    if (_textureAtlas->getTotalQuads() < index + 1)
        _textureAtlas->increaseTotalQuadsWith(index + 1 - _textureAtlas->getTotalQuads());
}

void TileMapAtlas::updateAtlasValues()
{
    if (!_TGAInfo || !_TGAInfo->imageData)
        return;
    int total = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        // Quads are numbered column by column, so a non-empty cell (0, 1) gets a lower index than
        // (1, 0).
        for (int y = 0; y < _TGAInfo->height; ++y) {
            // The atlas was sized from this count, so no quad beyond it may be written.
            if (total >= _itemsToRender)
                return;
            const unsigned char* pixel = _TGAInfo->imageData + (x + y * _TGAInfo->width) * 3;
            if (pixel[0] == 0)
                continue;
            const Vec2 position(static_cast<float>(x), static_cast<float>(y));
            updateAtlasValueAt(position, Color3B(pixel[0], pixel[1], pixel[2]), total);
            _posToAtlasIndex[keyOf(x, y)] = Value(total);
            ++total;
        }
    }
}

// Can be called repeatedly, as the pointer is cleared after the image is destroyed. Quads already
// written are not touched.
void TileMapAtlas::releaseMap()
{
    if (_TGAInfo)
        tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
}

} // namespace kite
