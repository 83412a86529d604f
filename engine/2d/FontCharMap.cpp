/*
 * Builds an atlas from one image holding a regular grid of characters. The create functions all
 * end in a font that knows its texture, cell size and first code; createFontAtlas then walks the
 * grid and gives each whole cell the next code. Cell positions and sizes are in points while
 * advances are in pixels, so the content scale factor enters in both the property list loader and
 * createFontAtlas.
 */
#include "2d/FontCharMap.h"

#include <new>

#include "2d/FontAtlas.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/RenderHost.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// Pixels per point; 1 while there is no render host.
float contentScaleFactor()
{
    RenderHost* host = RenderHost::peek();
    return host ? host->getContentScaleFactor() : 1.0f;
}

Texture2D* loadImage(const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(path) : nullptr;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? path + "/" : path.substr(0, slash + 1);

    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(plistFile);
    const std::string textureFile = folder + dict["textureFilename"].asString();
    const float scale = contentScaleFactor();
    // A negative cell size makes no grid (and must not wrap round to a huge unsigned one).
    const float width = static_cast<float>(dict["itemWidth"].asInt()) / scale;
    const float height = static_cast<float>(dict["itemHeight"].asInt()) / scale;
    // Written as a negated >= so that NaN, which fails every comparison, is refused as well. Zero
    // passes and later yields an atlas without letters.
    if (!(width >= 0.0f) || !(height >= 0.0f))
        return nullptr;
    const int startChar = dict["firstChar"].asInt();

    Texture2D* texture = loadImage(textureFile);
    if (!texture)
        return nullptr;
    // The fraction is cut off: 33 pixels at a scale of 2 are 16.5 points and become a cell of 16.
    return ktCreate(new (std::nothrow) FontCharMap(texture, static_cast<int>(static_cast<unsigned int>(width)),
                                                   static_cast<int>(static_cast<unsigned int>(height)), startChar));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    Texture2D* texture = loadImage(charMapFile);
    return texture ? create(texture, itemWidth, itemHeight, startCharMap) : nullptr;
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    return ktCreate(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap));
}

// Grid fonts have no kerning, so the array is all zeros, one per code unit. The caller owns it and
// frees it with delete[]; null means empty text or a failed allocation.
int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0)
        return nullptr;
    return new (std::nothrow) int[text.length()]();
}

FontAtlas* FontCharMap::createFontAtlas()
{
    FontAtlas* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    const Size size = _texture->getContentSize();
    // Cells cut off by the image's edge are dropped: a height of 100 with cells of 16 gives 6
    // rows. The test for a positive size also keeps a zero cell from dividing by zero.
    const int rows = _itemHeight > 0 ? static_cast<int>(size.height / static_cast<float>(_itemHeight)) : 0;
    const int columns = _itemWidth > 0 ? static_cast<int>(size.width / static_cast<float>(_itemWidth)) : 0;
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    const int advance = static_cast<int>(static_cast<float>(_itemWidth) * contentScaleFactor());
    // With a 128 x 48 image, 16 x 16 cells and first code 32 there are 8 columns and 3 rows, codes
    // 32 to 55. Code 41 is the tenth cell: row 1, column 1, at (16, 16).
    int code = _mapStartChar;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            FontLetterDefinition letter;
            letter.letterCode = static_cast<uint16_t>(code);
            letter.cellX = static_cast<float>(_itemWidth * column);
            letter.cellY = static_cast<float>(_itemHeight * row);
            letter.cellWidth = static_cast<float>(_itemWidth);
            letter.cellHeight = static_cast<float>(_itemHeight);
            letter.drawable = true;
            letter.advance = advance;
            atlas->addLetterDefinition(letter);
            ++code;
        }
    }
    // Slot 0 matches the page number the letters above keep by default.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace kite
