/*
 * Draws a string as one row of equal cells cut from a grid texture, one quad per byte of text. The
 * creation paths narrow down to a single initialiser: the property-list form works out the cell
 * size and the image path, the image form loads the texture, and the texture form sets up the
 * atlas and hands the text to setString. From there the atlas grows if needed, the quads are
 * written and the content size follows. A colour change takes a shorter path that rewrites colours
 * alone. Both paths read the stored text and the shared texture atlas.
 */
#include "2d/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

LabelAtlas* LabelAtlas::create()
{
    return ktCreate(new (std::nothrow) LabelAtlas());
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap)
{
    return ktCreate(new (std::nothrow) LabelAtlas(), [&](LabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile)
{
    return ktCreate(new (std::nothrow) LabelAtlas(),
                    [&](LabelAtlas* label) { return label->initWithString(string, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    // Must be set before setString, which turns each byte into a cell index relative to this code.
    _firstCode = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fntFile);
    if (path.empty())
        return false;
    // Keeps the trailing slash, so "fonts/digits.plist" gives "fonts/". With no slash, npos + 1
    // wraps to 0 and the folder is empty.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);

    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(path);
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The list gives the cell size in pixels and the label works in points: 24 at a content scale
    // of 2 becomes 12. The casts below drop any fraction, so 25 also ends as 12.
    const float width = static_cast<float>(dict["itemWidth"].asInt()) / scale;
    const float height = static_cast<float>(dict["itemHeight"].asInt()) / scale;
    // A negative size would wrap round to a huge cell.
    if (!(width >= 0.0f) || !(height >= 0.0f))
        return false;
    const std::string textureFile = folder + dict["textureFilename"].asString();
    return initWithString(string, textureFile, static_cast<int>(static_cast<unsigned int>(width)),
                          static_cast<int>(static_cast<unsigned int>(height)), dict["firstChar"].asInt());
}

void LabelAtlas::setString(const std::string& label)
{
    // Without an atlas the new text is dropped, not kept for later.
    if (!_textureAtlas)
        return;
    const ssize_t length = static_cast<ssize_t>(label.size());
    // Counts bytes, not characters: a UTF-8 character of three bytes takes three quads and three
    // cells of width.
    if (_textureAtlas->getTotalQuads() < length)
        _textureAtlas->resizeCapacity(length);
    // Stored before the rebuild, which reads the text from this member.
    _text = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues()
{
    // A zero row length would divide by zero in the row and column arithmetic below.
    if (_itemsPerRow == 0 || !_textureAtlas || !_textureAtlas->getTexture())
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Brings the cell size from points back to pixels, the unit of the texture size it is divided
    // by.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float cellWide = static_cast<float>(_itemWidth) * scale;
    const float cellHigh = static_cast<float>(_itemHeight) * scale;

    // Only what the atlas can hold is written (a failed resize leaves it empty).
    const ssize_t count = std::min(static_cast<ssize_t>(_text.size()), _textureAtlas->getCapacity());
    if (count <= 0)
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);

    for (ssize_t i = 0; i < count; ++i) {
        // The cell index wraps modulo 256. With a first code of 48, '3' (51) gives cell 3, while a
        // space (32) gives 240 rather than a negative index.
        const auto cell =
            static_cast<unsigned char>(static_cast<unsigned char>(_text[static_cast<size_t>(i)]) - _firstCode);
        // Cells are numbered row by row from the top left: with 16 per row, cell 19 is row 1,
        // column 3.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;
        const float left = static_cast<float>(column) * cellWide / textureWide;
        const float right = left + cellWide / textureWide;
        // The texture's vertical coordinate grows downwards while the quad's y grows upwards, so
        // the smaller value goes to the top corners.
        const float top = static_cast<float>(row) * cellHigh / textureHigh;
        const float bottom = top + cellHigh / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        const float x = static_cast<float>(i) * w;
        quad.bl.vertices = Vec3(x, 0, 0);
        quad.br.vertices = Vec3(x + w, 0, 0);
        quad.tl.vertices = Vec3(x, h, 0);
        quad.tr.vertices = Vec3(x + w, h, 0);
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    }
    // The quads were written straight into the array, so the atlas's count is raised to cover
    // them. It is not lowered for a shorter text; setString limits the drawing through
    // _quadsToDraw.
    if (_textureAtlas->getTotalQuads() < count)
        _textureAtlas->increaseTotalQuadsWith(count - _textureAtlas->getTotalQuads());
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas)
        return;
    // With opacity-modify-RGB the node's colour already carries the opacity (AtlasNode scales it).
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const ssize_t count = std::min(static_cast<ssize_t>(_text.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        // Works on a copy, so positions and texture coordinates go back unchanged with the new
        // colour.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
}

std::string LabelAtlas::getDescription() const
{
    return "<LabelAtlas | Tag = " + std::to_string(_tag) + ", Label = '" + _text + "'>";
}

} // namespace kite
