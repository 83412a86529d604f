/*
 * Draws a tile layer from one vertex buffer holding a quad for each filled cell, and picks the
 * visible ones through an index buffer. The draw method rebuilds the quads if cells changed, then,
 * if the view or the cells changed, runs updateTiles, updateIndexBuffer and updatePrimitives in
 * that order, and queues one command per group of quads that share a vertex z and a chunk. Edits
 * only change the cell array and set the dirty flags, so their cost falls on the next draw. A tile
 * asked for as a sprite leaves the cell array and lives on as a child, recorded in
 * _spriteContainer until it is detached.
 */
#include "2d/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "2d/Sprite.h"
#include "2d/TMXLayerInfo.h"
#include "2d/TMXTilesetInfo.h"
#include "math/AffineTransform.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "renderer/VertexStreamAttribute.h"
#include "runtime/Director.h"

namespace kite {
namespace experimental {

namespace {

constexpr int kVertexSize = static_cast<int>(sizeof(V3F_C4B_T2F));

} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return ktCreate(new (std::nothrow) TMXLayer(),
                    [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer()
{
    if (_tileSet)
        _tileSet->release();
    if (_texture)
        _texture->release();
    // The array was taken over from the layer record and goes back through std::free, so it has to
    // come from the malloc family. Null is fine when nothing was taken.
    std::free(_tiles);
    if (_vertexBuffer)
        _vertexBuffer->release();
    for (VertexData* data : _vData)
        data->release();
    if (_indexBuffer)
        _indexBuffer->release();
    for (auto& entry : _primitives)
        entry.second->release();
}

// Fails only without a layer or map record. A missing tile set or texture still gives a layer,
// which then draws no quads.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    Director* director = Director::getInstance();
    if (tilesetInfo && director->getTextureCache()) {
        _texture = director->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (_texture)
            _texture->retain();
    }

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // Taken over once: a second layer from the same record would free the array twice.
    const size_t cells = layerInfo->cellCount();
    // If nothing is taken over, _tiles stays null and cellIndex refuses each position, so the tile
    // calls do nothing.
    if (layerInfo->_tiles && layerInfo->_ownTiles && cells > 0) {
        _tiles = layerInfo->_tiles;
        layerInfo->_ownTiles = false;
        _cellCount = cells;
        _width = static_cast<int>(_layerSize.width);
        _height = static_cast<int>(_layerSize.height);
    }
    _quadsDirty = true;
    setOpacity(layerInfo->_opacity);
    setProperties(layerInfo->getProperties());
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // The layer offset is in cells and becomes pixels, then points. Orthogonal, offset (2, 3),
    // 32x32 tiles and a scale factor of 2: (64, -96) pixels, position (32, -48). The y is negated
    // because map rows count downwards while node y grows upwards.
    const float csf = director->getContentScaleFactor();
    const Vec2 offset = layerInfo->_offset;
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    Vec2 pixels;
    if (_layerOrientation == ORTHOGONAL)
        pixels = Vec2(offset.x * tw, -offset.y * th);
    else if (_layerOrientation == ISOMETRIC)
        pixels = Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    setPosition(Vec2(pixels.x / csf, pixels.y / csf));
    setContentSize(Size(_layerSize.width * tw / csf, _layerSize.height * th / csf));
    // Reads the layer size, tile size and orientation, so it has to come after they are set.
    _tileToNodeTransform = tileToNodeTransform();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    ktRetainAssign(_tileSet, info);
}

// Maps a cell to the lower left corner of its tile in node space. The matrix is column-major: m[0]
// and m[1] are the step for one column, m[4] and m[5] the step for one row, m[12] and m[13] the
// place of cell (0, 0). Culling uses the inverse, so both directions follow from this one
// function.
Mat4 TMXLayer::tileToNodeTransform() const
{
    const float csf = Director::getInstance()->getContentScaleFactor();
    const float w = _mapTileSize.width / csf;
    const float h = _mapTileSize.height / csf;
    const float offY = (_layerSize.height - 1) * h;
    Mat4 m = Mat4::IDENTITY;
    switch (_layerOrientation) {
    case ORTHOGONAL:
        // With 32x32 tiles and 10 rows, offY is 288: row 0 lies at y 288, and cell (2, 3) at (64,
        // 288 - 96) = (64, 192).
        m.m[0] = w;
        m.m[5] = -h;
        m.m[13] = offY;
        break;
    case ISOMETRIC:
        // A step in x goes right and down by half a tile, a step in y left and down. With 64x32
        // tiles on a 10x10 map, cell (0, 0) is at (288, 288) and cell (1, 0) at (320, 272).
        m.m[0] = w / 2;
        m.m[1] = -h / 2;
        m.m[4] = -w / 2;
        m.m[5] = -h / 2;
        m.m[12] = (_layerSize.width - 1) * w / 2;
        m.m[13] = offY;
        break;
    case HEXAGONAL:
        m.m[0] = h * 0.8660254f;
        m.m[1] = -h / 2;
        m.m[5] = -h;
        m.m[13] = offY;
        break;
    default:
        break;
    }
    return m;
}

// A "kt_vertexz" of "automatic" gives each cell a z from its place and switches to the alpha test
// program, with a test value of 0 if "kt_alpha_func" is absent. Any other value is read as one
// integer z for the whole layer.
void TMXLayer::parseInternalProperties()
{
    auto vertexZ = _properties.find("kt_vertexz");
    if (vertexZ == _properties.end())
        return;
    if (vertexZ->second.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        auto alpha = _properties.find("kt_alpha_func");
        const float alphaValue = alpha == _properties.end() ? 0.0f : alpha->second.asFloat();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state) {
            setGLProgramState(state);
            state->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, alphaValue);
        }
    } else {
        _vertexZvalue = vertexZ->second.asInt();
    }
}

// To be called before the first draw: the image size set here is the divisor for the texture
// coordinates, without which updateTotalQuads builds no quads, and the z settings go into the
// quads and their groups.
void TMXLayer::setupTiles()
{
    if (_tileSet && _texture) {
        _tileSet->_imageSize = _texture->getContentSizeInPixels();
        // Nearest-texel sampling keeps neighbouring tiles of the image from bleeding into a tile's
        // edges.
        _texture->setAliasTexParameters();
    }
    parseInternalProperties();
}

int TMXLayer::cellIndex(const Vec2& pos) const
{
    if (!_tiles)
        return -1;
    // Written as "not at least 0" so that NaN is refused as well. Fractions are cut off: in a
    // layer 10 cells wide, (2.7, 1.2) is cell 2 + 1 * 10 = 12.
    if (!(pos.x >= 0.0f) || !(pos.y >= 0.0f) || pos.x >= static_cast<float>(_width) ||
        pos.y >= static_cast<float>(_height))
        return -1;
    const size_t z = static_cast<size_t>(pos.x) + static_cast<size_t>(pos.y) * static_cast<size_t>(_width);
    return z < _cellCount ? static_cast<int>(z) : -1;
}

// Cells further down the map get a higher z and so lie in front. On a 10x10 map the orthogonal
// rows run from -10 to -1, and isometric cells from -20 at (0, 0) to -2 at (9, 9).
// updateTotalQuads and updateTiles both call this, and their results must agree for a quad to find
// its group.
int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation) {
    case ISOMETRIC:
        return static_cast<int>(-(std::floor(_layerSize.width + _layerSize.height) - (pos.x + pos.y)));
    case ORTHOGONAL:
        return static_cast<int>(-(_layerSize.height - pos.y));
    default:
        return 0;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    return PointApplyTransform(pos, _tileToNodeTransform);
}

// The tile set works in pixels and sprites in points, hence the division. Callers check _tileSet
// first.
Rect TMXLayer::tileRect(uint32_t gid) const
{
    const float csf = Director::getInstance()->getContentScaleFactor();
    Rect rect = _tileSet->getRectForGID(gid);
    return Rect(rect.origin.x / csf, rect.origin.y / csf, rect.size.width / csf, rect.size.height / csf);
}

// Builds quads for the filled cells, packed at the front of _totalQuads: cells 0, 5, 0, 7 get the
// quad indices -1, 0, -1, 1. The tables are reset before the checks, so an early return leaves
// each cell at -1 and updateTiles finds nothing to draw.
void TMXLayer::updateTotalQuads()
{
    _quadsDirty = false;
    _tileToQuadIndex.assign(_cellCount, -1);
    _totalQuads.assign(_cellCount, V3F_C4B_T2F_Quad());
    _indices.assign(_cellCount * 6, 0);
    _indicesVertexZOffsets.clear();
    if (!_tileSet || !_texture || !_tiles)
        return;

    const float csf = Director::getInstance()->getContentScaleFactor();
    const Size tileSize(_tileSet->_tileSize.width / csf, _tileSet->_tileSize.height / csf);
    const Size texSize = _tileSet->_imageSize;
    if (texSize.width <= 0 || texSize.height <= 0)
        return;
    int quadIndex = 0;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            const int z = x + y * _width;
            const uint32_t gid = _tiles[z];
            if (gid == 0)
                continue;
            _tileToQuadIndex[static_cast<size_t>(z)] = quadIndex;
            V3F_C4B_T2F_Quad& quad = _totalQuads[static_cast<size_t>(quadIndex)];
            const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
            const Vec2 p = PointApplyTransform(cell, _tileToNodeTransform);
            const float vertexZ = static_cast<float>(getVertexZForPos(cell));
            // Counts the quads per group for now; the loop at the end turns these counts into
            // start positions.
            ++_indicesVertexZOffsets[Group(static_cast<int>(vertexZ), quadIndex / kQuadsPerChunk)];

            const bool diagonal = (gid & TILE_FLIP_DIAGONAL) != 0;
            // A diagonal flip swaps the axes, so a 32x48 tile covers 48 across and 32 up.
            const float spanX = diagonal ? tileSize.height : tileSize.width;
            const float spanY = diagonal ? tileSize.width : tileSize.height;
            float left = p.x;
            float right = p.x + spanX;
            float nearY = p.y;
            float farY = p.y + spanY;
            // Flips swap the positions and leave the texture coordinates alone, so the tile is
            // mirrored within the same area.
            if (gid & TILE_FLIP_VERTICAL)
                std::swap(nearY, farY);
            if (gid & TILE_FLIP_HORIZONTAL)
                std::swap(left, right);
            if (diagonal) {
                // Compared with the plain case, br and tl trade places while bl and tr stay, which
                // mirrors the tile about one diagonal.
                quad.bl.vertices = Vec3(left, farY, vertexZ);
                quad.br.vertices = Vec3(left, nearY, vertexZ);
                quad.tl.vertices = Vec3(right, farY, vertexZ);
                quad.tr.vertices = Vec3(right, nearY, vertexZ);
            } else {
                quad.bl.vertices = Vec3(left, farY, vertexZ);
                quad.br.vertices = Vec3(right, farY, vertexZ);
                quad.tl.vertices = Vec3(left, nearY, vertexZ);
                quad.tr.vertices = Vec3(right, nearY, vertexZ);
            }

            const Rect rect = _tileSet->getRectForGID(gid);
            // Pixels over image size: a 32 pixel tile at x 64 in an image 256 wide spans u 0.25 to
            // 0.375. The corners named bl and br get vNear, the tile's first image row, and stand
            // at farY, the upper edge of an unflipped tile.
            const float uLeft = rect.origin.x / texSize.width;
            const float uRight = uLeft + rect.size.width / texSize.width;
            const float vNear = rect.origin.y / texSize.height;
            const float vFar = vNear + rect.size.height / texSize.height;
            quad.bl.texCoords = Tex2F(uLeft, vNear);
            quad.br.texCoords = Tex2F(uRight, vNear);
            quad.tl.texCoords = Tex2F(uLeft, vFar);
            quad.tr.texCoords = Tex2F(uRight, vFar);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = Color4B::WHITE;
            ++quadIndex;
        }
    }
    // Running sum: groups of 3, 5 and 2 quads start at 0, 3 and 8. Each group thus owns a range of
    // _indices with room for all its quads, so the visible part fits whatever the view.
    int offset = 0;
    for (auto& group : _indicesVertexZOffsets) {
        const int count = group.second;
        group.second = offset;
        offset += count;
    }
    updateVertexBuffer();
}

void TMXLayer::updateVertexBuffer()
{
    if (_cellCount == 0)
        return;
    if (!_vertexBuffer) {
        // Sized for a full layer, so filling empty cells later needs no larger buffer.
        _vertexBuffer = VertexBuffer::create(kVertexSize, static_cast<int>(_cellCount * 4));
        if (!_vertexBuffer)
            return;
        _vertexBuffer->retain();
    }
    // One vertex data per 16,384 quads: each reads the buffer from its first vertex, so the 16-bit
    // indices of its cells count from 0.
    const size_t chunks = (_cellCount + kQuadsPerChunk - 1) / kQuadsPerChunk;
    // 16,384 quads have 65,536 vertices, as many as 16-bit indices can tell apart. The count is
    // rounded up, so 20,000 cells need two chunks; those made by an earlier call are kept.
    while (_vData.size() < chunks) {
        VertexData* data = VertexData::create();
        if (!data)
            return;
        // Byte offset of the chunk's first vertex. In a vertex the position takes 12 bytes and the
        // colour 4, so texture coordinates start at 16.
        const int base = static_cast<int>(_vData.size()) * kQuadsPerChunk * 4 * kVertexSize;
        data->setStream(_vertexBuffer, VertexStreamAttribute{false, base + 0, GLProgram::VERTEX_ATTRIB_POSITION,
                                                             static_cast<uint32_t>(GL::AttribType::FLOAT), 3});
        data->setStream(_vertexBuffer, VertexStreamAttribute{true, base + 12, GLProgram::VERTEX_ATTRIB_COLOR,
                                                             static_cast<uint32_t>(GL::AttribType::UNSIGNED_BYTE), 4});
        data->setStream(_vertexBuffer, VertexStreamAttribute{false, base + 16, GLProgram::VERTEX_ATTRIB_TEX_COORD,
                                                             static_cast<uint32_t>(GL::AttribType::FLOAT), 2});
        data->retain();
        _vData.push_back(data);
    }
    _vertexBuffer->updateVertices(_totalQuads.data(), static_cast<int>(_cellCount * 4), 0);
}

// Takes the window in node space, turns it into a range of cells, and writes the indices of the
// quads found there into each group's range. Afterwards _indicesVertexZNumber holds the visible
// quads per group.
void TMXLayer::updateTiles(const Rect& culledRect)
{
    Rect visible = RectApplyTransform(culledRect, _tileToNodeTransform.getInversed());
    // A cell maps to its tile's lower edge and rows count downwards, so row r covers r - 1 to r in
    // cell space. With 10 rows of 32, a window from y 0 to 320 becomes -1 to 9; the shift makes it
    // 0 to 10, which is rows 0 to 9.
    visible.origin.y += 1;
    const float right = visible.origin.x + visible.size.width;
    const float top = visible.origin.y + visible.size.height;
    const float widthCells = std::ceil(right) - std::floor(visible.origin.x);
    const float heightCells = std::ceil(top) - std::floor(visible.origin.y);
    const float startX = std::floor(visible.origin.x);
    const float startY = std::floor(visible.origin.y);

    // Tiles larger than a cell reach into the window from cells outside it.
    int tilesOverX = 0;
    int tilesOverY = 0;
    if (_tileSet) {
        const float csf = Director::getInstance()->getContentScaleFactor();
        const float tileMax = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / csf;
        const float mapW = _mapTileSize.width / csf;
        const float mapH = _mapTileSize.height / csf;
        if (_layerOrientation == ORTHOGONAL && mapW > 0 && mapH > 0) {
            // A tile 64 wide on a 32 wide grid gives ceil(2) - 1 = 1 extra column on either side;
            // tiles no larger than a cell give 0.
            tilesOverX = std::max(0, static_cast<int>(std::ceil(tileMax / mapW)) - 1);
            tilesOverY = std::max(0, static_cast<int>(std::ceil(tileMax / mapH)) - 1);
        } else if (_layerOrientation == ISOMETRIC) {
            // The amount by which a tile exceeds its cell is carried into cell space, where its
            // extent, rounded outwards, is the margin.
            const Rect over =
                RectApplyTransform(Rect(0, 0, std::max(0.0f, tileMax - mapW), std::max(0.0f, tileMax - mapH)),
                                   _tileToNodeTransform.getInversed());
            tilesOverX = static_cast<int>(std::ceil(over.origin.x + over.size.width) - std::floor(over.origin.x));
            tilesOverY = static_cast<int>(std::ceil(over.origin.y + over.size.height) - std::floor(over.origin.y));
        }
    }

    // The copied starts serve as write positions and move on by one with each quad added.
    _indicesVertexZNumber = _indicesVertexZOffsets;
    // Clamped in floating point first: a far-away window must not overflow the integer casts.
    auto clampTo = [](float value, int high) {
        return static_cast<int>(std::max(0.0f, std::min(static_cast<float>(high), value)));
    };
    const int yBegin = clampTo(startY - static_cast<float>(tilesOverY), _height);
    const int yEnd = clampTo(startY + heightCells + static_cast<float>(tilesOverY), _height);
    const int xBegin = clampTo(startX - static_cast<float>(tilesOverX), _width);
    const int xEnd = clampTo(startX + widthCells + static_cast<float>(tilesOverX), _width);
    for (int y = yBegin; y < yEnd; ++y) {
        for (int x = xBegin; x < xEnd; ++x) {
            const int z = x + y * _width;
            const int quad = _tileToQuadIndex[static_cast<size_t>(z)];
            if (quad < 0 || _tiles[z] == 0)
                continue;
            // Has to be the same key that updateTotalQuads counted the quad under; a quad whose
            // group is not found is skipped.
            const Group group(getVertexZForPos(Vec2(static_cast<float>(x), static_cast<float>(y))),
                              quad / kQuadsPerChunk);
            auto found = _indicesVertexZNumber.find(group);
            if (found == _indicesVertexZNumber.end())
                continue;
            // In a group starting at 3, the first visible quad takes slot 3, that is indices 18 to
            // 23, and the next one slot 4.
            const int n = found->second++;
            // Vertex numbers restart in each chunk: quad 16,385 is the second of chunk 1, so its
            // first vertex is 4.
            const auto first = static_cast<unsigned short>((quad % kQuadsPerChunk) * 4);
            unsigned short* six = &_indices[static_cast<size_t>(n) * 6];
            // Two triangles that share the quad's vertices 1 and 2.
            six[0] = first;
            six[1] = static_cast<unsigned short>(first + 1);
            six[2] = static_cast<unsigned short>(first + 2);
            six[3] = static_cast<unsigned short>(first + 3);
            six[4] = static_cast<unsigned short>(first + 2);
            six[5] = static_cast<unsigned short>(first + 1);
        }
    }
    for (auto it = _indicesVertexZNumber.begin(); it != _indicesVertexZNumber.end();) {
        // Write position minus start is the number of visible quads. Groups with none are dropped,
        // so updatePrimitives leaves their count at 0.
        it->second -= _indicesVertexZOffsets[it->first];
        if (it->second == 0)
            it = _indicesVertexZNumber.erase(it);
        else
            ++it;
    }
}

void TMXLayer::updateIndexBuffer()
{
    if (_indices.empty())
        return;
    if (!_indexBuffer) {
        _indexBuffer =
            IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, static_cast<int>(_indices.size()));
        if (!_indexBuffer)
            return;
        _indexBuffer->retain();
    }
    // Uploads the whole array, including leftovers from earlier views; the start and count of each
    // primitive keep those from being drawn.
    _indexBuffer->updateIndices(_indices.data(), static_cast<int>(_indices.size()), 0);
}

void TMXLayer::updatePrimitives()
{
    // Primitives are kept for reuse, so the counts are zeroed first; otherwise a group that has
    // left the view would go on being drawn with its old range.
    for (auto& entry : _primitives)
        entry.second->setCount(0);
    if (!_indexBuffer)
        return;
    for (const auto& group : _indicesVertexZNumber) {
        const size_t chunk = static_cast<size_t>(group.first.second);
        if (chunk >= _vData.size())
            continue;
        auto found = _primitives.find(group.first);
        Primitive* primitive = nullptr;
        if (found == _primitives.end()) {
            primitive = Primitive::create(_vData[chunk], _indexBuffer, static_cast<int>(GL::DrawMode::TRIANGLES));
            if (!primitive)
                continue;
            primitive->retain();
            _primitives[group.first] = primitive;
        } else {
            primitive = found->second;
        }
        // Six indices per quad: 5 visible quads in a group starting at 3 give count 30 and start
        // 18.
        primitive->setCount(group.second * 6);
        primitive->setStart(_indicesVertexZOffsets[group.first] * 6);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Comes first because the steps below read the quad table and group starts it fills. Code that
    // edits cells sets _dirty too, as new quads need a new choice of indices.
    if (_quadsDirty)
        updateTotalQuads();
    if (_cellCount == 0 || !_texture)
        return;
    // With no flags and no edits, the indices and primitives of the last draw are used again. The
    // inverse transform brings the window rectangle into node space for culling.
    if (flags != 0 || _dirty) {
        const Size& win = Director::getInstance()->getWinSize();
        const Rect screen = RectApplyTransform(Rect(0, 0, win.width, win.height), transform.getInversed());
        updateTiles(screen);
        updateIndexBuffer();
        updatePrimitives();
        _dirty = false;
    }
    // Grown before the loop, because addCommand gets the address of an element and a resize in
    // between would move the elements.
    if (_renderCommands.size() < _primitives.size())
        _renderCommands.resize(_primitives.size());
    // Blend as the texture was loaded, as the classic layer does.
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    size_t index = 0;
    for (const auto& entry : _primitives) {
        if (entry.second->getCount() < 1)
            continue;
        PrimitiveCommand& command = _renderCommands[index++];
        command.init(static_cast<float>(entry.first.first), _texture->getName(), getGLProgramState(), blend,
                     entry.second, transform, flags);
        renderer->addCommand(&command);
    }
}

// A cell whose tile was handed out as a sprite holds 0, so its value is looked up in
// _spriteContainer instead. Outside the layer both the result and the flags are 0.
uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags)
{
    const int z = cellIndex(pos);
    uint32_t value = z < 0 ? 0u : _tiles[z];
    if (z >= 0 && value == 0) {
        auto it = _spriteContainer.find(z);
        if (it != _spriteContainer.end())
            value = it->second.second;
    }
    if (flags)
        *flags = static_cast<TMXTileFlags>(value & TILE_FLAGS_ALL);
    return value & TILE_GID_MASK;
}

// Moves the tile from the shared buffer into a sprite of its own at the first call; later calls
// return the same sprite while it stays a child. Empty cells give null.
Sprite* TMXLayer::getTileAt(const Vec2& pos)
{
    const int z = cellIndex(pos);
    if (z < 0 || !_tileSet || !_texture)
        return nullptr;
    const uint32_t gid = getTileGIDAt(pos);
    if (gid == 0)
        return nullptr;
    auto it = _spriteContainer.find(z);
    if (it != _spriteContainer.end())
        return it->second.first;
    Sprite* tile = Sprite::createWithTexture(_texture, tileRect(gid));
    if (!tile)
        return nullptr;
    tile->setPosition(PointApplyTransform(pos, _tileToNodeTransform));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(getOpacity());
    // The cell index serves as the tag, by which onChildDetached finds the entry directly.
    tile->setTag(z);
    addChild(tile, z);
    _spriteContainer[z] = std::make_pair(tile, gid);
    // The sprite draws the cell now.
    if (_tiles[z] != 0) {
        _tiles[z] = 0;
        _quadsDirty = true;
        _dirty = true;
    }
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos)
{
    setTileGID(gid, pos, static_cast<TMXTileFlags>(0));
}

// The gid is compared with the masked value of the cell, so flip bits belong in flags, not in gid.
// Setting what is already there does nothing, and a gid of 0 removes the tile.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags)
{
    const int z = cellIndex(pos);
    if (z < 0)
        return;
    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags)
        return;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    const uint32_t gidAndFlags = gid | static_cast<uint32_t>(flags);
    auto it = _spriteContainer.find(z);
    if (currentGID != 0 && it != _spriteContainer.end()) {
        Sprite* sprite = it->second.first;
        if (_tileSet) {
            const Rect rect = tileRect(gid);
            sprite->setTextureRect(rect, false, rect.size);
        }
        reorderChild(sprite, z);
        if (flags)
            setupTileSprite(sprite, pos, gidAndFlags);
        // The cell itself stays 0 while the sprite exists, so this record is what getTileGIDAt
        // answers from, and no quads need rebuilding.
        it->second.second = gidAndFlags;
    } else if (_tiles[z] != gidAndFlags) {
        _tiles[z] = gidAndFlags;
        _quadsDirty = true;
        _dirty = true;
    }
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    if (!sprite)
        return;
    const Vec2 position = PointApplyTransform(pos, _tileToNodeTransform);
    sprite->setPosition(position);
    sprite->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(getOpacity());
    // Starts from an unflipped, unrotated sprite, so nothing from an earlier gid is left when this
    // one is applied.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (gid & TILE_FLIP_DIAGONAL) {
        // Rotation turns about the anchor, so it moves to the middle and the position moves by
        // half the swapped size: a 32x48 sprite at (0, 0) is centred at (24, 16) and covers 48x32
        // once turned.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size size = sprite->getContentSize();
        sprite->setPosition(Vec2(position.x + size.height / 2, position.y + size.width / 2));
        // Sprites have no diagonal flip, so it is made of a quarter turn, with a mirror when the
        // other two flips are both set or both absent.
        const uint32_t flag = gid & (TILE_FLIP_HORIZONTAL | TILE_FLIP_VERTICAL);
        if (flag == TILE_FLIP_HORIZONTAL) {
            sprite->setRotation(90.0f);
        } else if (flag == TILE_FLIP_VERTICAL) {
            sprite->setRotation(270.0f);
        } else if (flag == (TILE_FLIP_HORIZONTAL | TILE_FLIP_VERTICAL)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & TILE_FLIP_HORIZONTAL)
            sprite->setFlippedX(true);
        if (gid & TILE_FLIP_VERTICAL)
            sprite->setFlippedY(true);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos)
{
    const int z = cellIndex(pos);
    if (z < 0 || getTileGIDAt(pos) == 0)
        return;
    if (_tiles[z] != 0) {
        _tiles[z] = 0;
        _quadsDirty = true;
        _dirty = true;
    }
    auto it = _spriteContainer.find(z);
    // Removing the child leads to onChildDetached, which erases this entry, so the iterator must
    // not be used afterwards.
    if (it != _spriteContainer.end())
        removeChild(it->second.first, true);
}

void TMXLayer::onChildDetached(Node* child)
{
    Node::onChildDetached(child);
    // A tile handed out leaves the tiles whichever way it left the children (one a handler asked
    // for during a remove-all included); its cell stays empty.
    auto it = _spriteContainer.find(child->getTag());
    // The tag alone proves nothing, since another child may carry a number that is also a cell
    // index; the pointer has to match before an entry is erased.
    if (it == _spriteContainer.end() || it->second.first != child) {
        // A script may have given the tile another tag.
        it = std::find_if(_spriteContainer.begin(), _spriteContainer.end(),
                          [child](const auto& entry) { return entry.second.first == child; });
    }
    if (it != _spriteContainer.end())
        _spriteContainer.erase(it);
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

std::string TMXLayer::getDescription() const
{
    char text[96];
    // The size printed is that of a map tile in pixels, not the number of cells.
    std::snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return text;
}

} // namespace experimental
} // namespace kite
