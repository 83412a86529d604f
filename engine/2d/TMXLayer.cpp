/*
 * Turns a map layer's grid of tile GIDs into quads of one texture atlas and keeps the two in step
 * while tiles change. _tiles holds a GID with flip bits per cell; _atlasIndexArray holds, at each
 * quad's index, the cell that quad shows, and stays sorted so that binary search leads from cell
 * to quad. initWithTilesetInfo takes over the cell array, setupTiles appends the quads, and
 * setTileGID and removeTileAt edit both. draw sends just the runs of quads that can reach the
 * window, or the whole batch when these cannot be worked out.
 */
#include "2d/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "2d/Sprite.h"
#include "2d/TMXLayerInfo.h"
#include "2d/TMXTilesetInfo.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderHost.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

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
    if (_reusedTile)
        _reusedTile->release();
    std::free(_tiles);
}

// layerInfo and mapInfo are required; without tilesetInfo the layer gets an empty texture. Scale
// factor, tile size and orientation are stored before the offset is computed, because that step
// reads them. No quads are made here; that is left to setupTiles.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    Director* director = Director::getInstance();
    Texture2D* texture = nullptr;
    if (tilesetInfo && director->getTextureCache())
        texture = director->getTextureCache()->addImage(tilesetInfo->_sourceImage);
    _hasTexture = texture != nullptr;
    // The batch needs a texture object; a layer without one keeps an empty texture and no cells.
    if (!texture)
        texture = ktCreate(new (std::nothrow) Texture2D());
    if (!texture)
        return false;

    const Size size = layerInfo->_layerSize;
    const size_t cells = layerInfo->cellCount();
    // Room for about a third of the cells to begin with: 100 cells ask for floor(35 + 1) = 36
    // quads, and an empty layer for 1.
    const float capacity = std::floor(static_cast<float>(cells) * 0.35f + 1.0f);
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(capacity)))
        return false;

    _layerName = layerInfo->_name;
    _layerSize = size;
    // The array is taken over once: a second layer from the same record would free it twice.
    _cellCount = layerInfo->_tiles && layerInfo->_ownTiles ? cells : 0;
    // Without a cell array the bounds are zero as well, so the loops run over nothing and
    // cellIndex turns down every position.
    _width = _cellCount ? static_cast<int>(size.width) : 0;
    _height = _cellCount ? static_cast<int>(size.height) : 0;
    _tiles = _cellCount ? layerInfo->_tiles : nullptr;
    if (_tiles)
        layerInfo->_ownTiles = false;
    _opacity = layerInfo->_opacity;
    setProperties(layerInfo->getProperties());
    _contentScaleFactor = director->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));
    _atlasIndexArray.clear();
    _atlasIndexArray.reserve(_cellCount);
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Takes ownership of an array that must come from malloc, as it ends in std::free, and must hold
// _cellCount cells, as the size fields stay. Existing quads are not rebuilt. The test for the same
// pointer keeps the current array from being freed while still in use.
void TMXLayer::setTiles(uint32_t* tiles)
{
    if (tiles == _tiles)
        return;
    std::free(_tiles);
    _tiles = tiles;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    ktRetainAssign(_tileSet, info);
}

// Gives up the cell data while the quads go on being drawn, as a whole batch since findVisibleRuns
// turns down a released layer. From then on cellIndex returns -1, so tiles can no longer be read
// or changed by position.
void TMXLayer::releaseMap()
{
    std::free(_tiles);
    _tiles = nullptr;
    std::vector<int>().swap(_atlasIndexArray);
    _released = true;
}

// Converts an offset in cells to pixels; y is negated because rows count downwards while the
// layer's y points up. With 64 x 32 tiles, (2, 1) gives (128, -32) orthogonal and (32, -48)
// isometric. Staggered rows are half a tile apart and odd ones shift right by half a tile, so (1,
// 3) gives (96, -48). Other orientations get no offset.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    switch (_layerOrientation) {
    case ORTHOGONAL:
        return Vec2(offset.x * tw, -offset.y * th);
    case ISOMETRIC:
        return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    case STAGGERED: {
        const float diff = (static_cast<long long>(std::fabs(offset.y)) % 2 == 1) ? tw / 2 : 0.0f;
        return Vec2(offset.x * tw + diff, -offset.y * th / 2);
    }
    default:
        return Vec2::ZERO;
    }
}

// The value automatic makes depth follow the cell and switches to the alpha-test program, with a
// threshold of 0 when kt_alpha_func is missing. Other values are read as one integer depth for the
// layer.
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

void TMXLayer::setupTiles()
{
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (_tileSet && _hasTexture && texture) {
        _tileSet->_imageSize = texture->getContentSizeInPixels();
        // Nearest-texel sampling keeps neighbouring tiles of the sheet from bleeding in at the
        // edges.
        texture->setAliasTexParameters();
    }
    // Must come before the loop, because setupTileSprite reads the depth settings.
    parseInternalProperties();
    if (!canDrawCells() || !_tiles)
        return;
    // Going row by row, left to right, makes the cell indices rise, so appendTileForGID can add to
    // the end of the sorted list.
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            const uint32_t gid = _tiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(_width)];
            if (gid != 0)
                appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

// Row-major index of the cell, or -1 outside the grid, for NaN and after releaseMap. Fractions are
// cut off: on a layer 10 cells wide, (2.7, 1.2) is cell 2 + 1 * 10 = 12.
int TMXLayer::cellIndex(const Vec2& pos) const
{
    if (!_tiles || _released)
        return -1;
    if (!(pos.x >= 0.0f) || !(pos.y >= 0.0f) || pos.x >= static_cast<float>(_width) ||
        pos.y >= static_cast<float>(_height))
        return -1;
    const size_t z = static_cast<size_t>(pos.x) + static_cast<size_t>(pos.y) * static_cast<size_t>(_width);
    return z < _cellCount ? static_cast<int>(z) : -1;
}

// Finds the quad that shows cell z, relying on the list being sorted. In {0, 3, 7}, z = 3 gives 1,
// while z = 4 stops at 7 and gives -1.
ssize_t TMXLayer::atlasIndexForExistantZ(int z) const
{
    auto it = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z);
    if (it == _atlasIndexArray.end() || *it != z)
        return -1;
    return it - _atlasIndexArray.begin();
}

Rect TMXLayer::tileRect(uint32_t gid) const
{
    Rect rect = _tileSet->getRectForGID(gid);
    return Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
}

// One retained sprite, set up afresh for each quad to be written, so the result is good until the
// next call. It uses the batch but is not added to its children.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect);
        if (!_reusedTile)
            return nullptr;
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    } else {
        // Detached while its rect changes, so only the quad it is given next is written.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

// Automatic depth rises towards the lower rows. On a 10 x 10 layer, orthogonal row 0 gets -10 and
// row 9 gets -1; isometric cell (0, 0) gets -20 and (9, 9) gets -2.
int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation) {
    case ISOMETRIC: {
        const float maxVal = std::floor(_layerSize.width + _layerSize.height);
        return static_cast<int>(-(maxVal - (pos.x + pos.y)));
    }
    case ORTHOGONAL:
    case STAGGERED:
        return static_cast<int>(-(_layerSize.height - pos.y));
    default:
        return 0;
    }
}

// Bottom-left corner of a cell's tile, in points. Rows count from the top, so 10 orthogonal rows
// of 32 x 32 pixel tiles put cell (2, 0) at (64, 9 * 32) = (64, 288), or (32, 144) at scale factor
// 2. Hexagonal columns are three quarters of a tile apart, odd ones half a tile lower; staggered
// rows are half a tile apart, odd ones half a tile to the right.
Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float w = _layerSize.width;
    const float h = _layerSize.height;
    Vec2 ret;
    switch (_layerOrientation) {
    case ORTHOGONAL:
        ret = Vec2(pos.x * tw, (h - pos.y - 1) * th);
        break;
    case ISOMETRIC:
        ret = Vec2(tw / 2 * (w + pos.x - pos.y - 1), th / 2 * ((h * 2 - pos.x - pos.y) - 2));
        break;
    case HEXAGONAL: {
        const float diffY = (static_cast<long long>(pos.x) % 2 == 1) ? -th / 2 : 0.0f;
        ret = Vec2(pos.x * tw * 3 / 4, (h - pos.y - 1) * th + diffY);
        break;
    }
    case STAGGERED: {
        const float diffX = (static_cast<long long>(pos.y) % 2 == 1) ? tw / 2 : 0.0f;
        ret = Vec2(pos.x * tw + diffX, (h - pos.y - 1) * th / 2);
        break;
    }
    default:
        break;
    }
    return Vec2(ret.x / _contentScaleFactor, ret.y / _contentScaleFactor);
}

// Anchor, flips and rotation are reset first, because the reused sprite still has those of the
// last tile.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    sprite->setPosition(getPositionAt(pos));
    sprite->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);

    if (gid & TILE_FLIP_DIAGONAL) {
        // Rotated about its centre, so it is placed by it.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Vec2 p = getPositionAt(pos);
        const Size size = sprite->getContentSize();
        // A quarter turn swaps width and height. For a 32 x 16 tile at (0, 0) the centre goes to
        // (8, 16), so the turned 16 x 32 tile still starts at the cell's corner.
        sprite->setPosition(Vec2(p.x + size.height / 2, p.y + size.width / 2));
        // The diagonal bit swaps the tile's axes, which comes to a quarter turn: with one of the
        // other bits set it is a plain turn, with both or neither a turn plus a mirror.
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

// Needs cells in ascending order, since the new quad goes to the end of the list. A GID below the
// tileset's first one, compared without flip bits, leaves the cell without a quad while _tiles
// keeps its value.
void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos)
{
    if (gid == 0 || (gid & TILE_GID_MASK) < _tileSet->_firstGid)
        return;
    const int z = static_cast<int>(pos.x) + static_cast<int>(pos.y) * _width;
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return;
    setupTileSprite(tile, pos, gid);
    const auto index = static_cast<ssize_t>(_atlasIndexArray.size());
    insertQuadFromSprite(tile, index);
    _atlasIndexArray.push_back(z);
}

// Adds a quad for a cell that has none. pos must lie inside the grid, as z is used without a test.
// Inserting cell 6 into {2, 5, 9} puts it at index 2, between 5 and 9.
void TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos)
{
    if (gid == 0 || (gid & TILE_GID_MASK) < _tileSet->_firstGid)
        return;
    const int z = cellIndex(pos);
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return;
    setupTileSprite(tile, pos, gid);
    auto at = std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z);
    const ssize_t index = at - _atlasIndexArray.begin();
    insertQuadFromSprite(tile, index);
    _atlasIndexArray.insert(at, z);
    // The quads from index onwards have moved up by one, so the children that own them must
    // follow, or they would write into other tiles' quads.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= index)
            sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    }
    _tiles[z] = gid;
}

void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos)
{
    const int z = cellIndex(pos);
    const ssize_t index = atlasIndexForExistantZ(z);
    // A cell below the tileset's first GID has no quad yet: it gets one.
    if (index < 0) {
        insertTileForGID(gid, pos);
        return;
    }
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return;
    setupTileSprite(tile, pos, gid);
    // The reused sprite borrows the cell's index, so updateTransform writes over that quad and the
    // list keeps its order.
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
}

// Makes the cell's tile a child sprite on first request. The cell index becomes the child's tag,
// by which later calls find the same sprite. Null for a cell that is empty, outside the grid or
// without a quad.
Sprite* TMXLayer::getTileAt(const Vec2& pos)
{
    const int z = cellIndex(pos);
    if (z < 0 || !canDrawCells())
        return nullptr;
    if ((_tiles[z] & TILE_GID_MASK) == 0)
        return nullptr;
    if (auto* existing = static_cast<Sprite*>(getChildByTag(z)))
        return existing;
    // Only a cell with a quad can hand it over.
    const ssize_t index = atlasIndexForExistantZ(z);
    if (index < 0)
        return nullptr;
    Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), tileRect(_tiles[z]));
    if (!tile)
        return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The quad is in the atlas already; adding another would put the atlas and the list out of
    // step.
    addSpriteWithoutQuad(tile, static_cast<int>(index), z);
    return tile;
}

// Outside the grid both the GID and the flags come back as 0, the same as for an empty cell. flags
// may be null.
uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags)
{
    const int z = cellIndex(pos);
    const uint32_t value = z < 0 ? 0u : _tiles[z];
    if (flags)
        *flags = static_cast<TMXTileFlags>(value & TILE_FLAGS_ALL);
    return value & TILE_GID_MASK;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos)
{
    setTileGID(gid, pos, static_cast<TMXTileFlags>(0));
}

// Acts on the cell's present state: no change returns, GID 0 removes, an empty cell gets an
// inserted quad, a cell with a child changes that child, and other cells have their quad
// rewritten. gid comes without flip bits, which belong in flags.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags)
{
    const int z = cellIndex(pos);
    if (z < 0)
        return;
    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags)
        return;
    const uint32_t gidAndFlags = gid | static_cast<uint32_t>(flags);
    // Placed ahead of the canDrawCells test, so cells can be cleared even in a layer that cannot
    // draw them.
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    if (!canDrawCells())
        return;
    if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
        return;
    }
    if (auto* sprite = static_cast<Sprite*>(getChildByTag(z))) {
        const Rect rect = tileRect(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags)
            setupTileSprite(sprite, pos, gidAndFlags);
        _tiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, pos);
    }
}

// Clears the cell even when it has no quad; otherwise its list entry and its quad go together, so
// the list and the atlas stay the same length.
void TMXLayer::removeTileAt(const Vec2& pos)
{
    const int z = cellIndex(pos);
    if (z < 0 || (_tiles[z] & TILE_GID_MASK) == 0)
        return;
    const ssize_t index = atlasIndexForExistantZ(z);
    _tiles[z] = 0;
    if (index < 0)
        return;
    _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
    if (auto* sprite = static_cast<Sprite*>(getChildByTag(z))) {
        // Calls the batch's method, because this class's removeChild would look up the index in
        // the list just shortened and clear the next cell as well.
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        _textureAtlas->removeQuadAtIndex(index);
        // Quads behind the removed one move down: with index 2 gone, a child at 5 now owns 4.
        for (Node* child : _children) {
            auto* tile = static_cast<Sprite*>(child);
            if (tile->getAtlasIndex() >= index)
                tile->setAtlasIndex(tile->getAtlasIndex() - 1);
        }
    }
}

// Does nothing, as a node added from outside would have no cell. Tile sprites come in through
// getTileAt.
void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

// Turns the sprite's quad index into its cell through the list and clears both before the batch
// drops the quad. After releaseMap just the batch's part is left. Null, other node types and
// sprites of other parents are ignored.
void TMXLayer::removeChild(Node* node, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite || sprite->getParent() != this)
        return;
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    if (!_released && _tiles && atlasIndex >= 0 && atlasIndex < static_cast<ssize_t>(_atlasIndexArray.size())) {
        const int z = _atlasIndexArray[static_cast<size_t>(atlasIndex)];
        if (z >= 0 && static_cast<size_t>(z) < _cellCount)
            _tiles[z] = 0;
        _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // Not the batch's remove-all, which drops every quad: most quads here belong to no child. Each
    // tile's cell and quad go before its handlers run, as when it is removed alone.
    const Hold holdThis(this);
    const Emptying emptying(this, _children);
    forEachChildStill(_children, [this, cleanup](Node* child) { removeChild(child, cleanup); });
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

// The size shown is that of a map tile in pixels, not the layer's.
std::string TMXLayer::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                  static_cast<int>(_mapTileSize.height));
    return text;
}

// Runs of quads at most this far apart draw as one: a few tiles between cost the rasteriser less than
// another draw call, but the off-screen rest of a wide map's rows costs more (each of their vertices is
// shaded and each triangle set up before it is thrown away).
constexpr ssize_t kRunMergeGap = 16;

// Collects the quads that can reach the window as pairs of first index and count. False means the
// layer cannot be culled and the whole batch must be drawn; true with an empty list means nothing
// is visible.
bool TMXLayer::findVisibleRuns(const Mat4& transform)
{
    _visibleRuns.clear();
    const ssize_t total = _textureAtlas->getTotalQuads();
    // Tile sprites may have moved their quads anywhere, a vertex z moves tiles in depth, and a released
    // layer no longer knows which cell a quad shows.
    if (_layerOrientation != ORTHOGONAL || !_children.empty() || _released || _useAutomaticVertexZ ||
        _vertexZvalue != 0 || !_tileSet || _width <= 0 || _height <= 0 ||
        static_cast<ssize_t>(_atlasIndexArray.size()) != total)
        return false;
    Size win;
    if (!RenderHost::get()->getCullingWinSize(win))
        return false;
    // Only a flat transform maps the window back onto the layer's plane as a rectangle's bounds.
    const float* m = transform.m;
    if (m[2] != 0 || m[3] != 0 || m[6] != 0 || m[7] != 0 || m[14] != 0 || m[15] != 1)
        return false;
    const float det = m[0] * m[5] - m[1] * m[4];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f)
        return false;
    // The window's corners in the layer's space: (p - translation) by the inverse of the 2 x 2 part.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // With scale 2 and a shift of 100 to the right, det is 4 and a corner at x = 500 gives 2 * 400
    // / 4 = 200. Taking the bounds of four corners also covers a rotated layer.
    for (const Vec2& corner : {Vec2(0, 0), Vec2(win.width, 0), Vec2(0, win.height), Vec2(win.width, win.height)}) {
        const float px = corner.x - m[12];
        const float py = corner.y - m[13];
        const float x = (m[5] * px - m[4] * py) / det;
        const float y = (m[0] * py - m[1] * px) / det;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const float cellW = _mapTileSize.width / _contentScaleFactor;
    const float cellH = _mapTileSize.height / _contentScaleFactor;
    if (!(cellW > 0) || !(cellH > 0))
        return false;
    // A tile's quad starts at its cell's bottom-left corner and may be larger than the cell (turned when
    // flipped diagonally); one cell more each way covers the rounding.
    const float reach = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / _contentScaleFactor;
    // Limits the value before the cast, as casting a float outside int's range is undefined; NaN
    // becomes 0. With a limit of 10, -3 gives 0 and 12 gives 9.
    const auto clampCell = [](float value, int limit) {
        if (!(value > 0))
            return 0;
        return value >= static_cast<float>(limit - 1) ? limit - 1 : static_cast<int>(value);
    };
    const float firstColumn = std::floor((minX - reach) / cellW) - 1;
    const float lastColumn = std::floor(maxX / cellW) + 1;
    // Rows count from the top: cell row y sits at (height - 1 - y) cells from the bottom.
    const float lowestRow = std::floor((minY - reach) / cellH) - 1;
    const float highestRow = std::floor(maxY / cellH) + 1;
    // Tested on the unclamped values, because clamping would turn a window beside the layer into
    // its edge row or column.
    if (lastColumn < 0 || firstColumn > static_cast<float>(_width - 1) || highestRow < 0 ||
        lowestRow > static_cast<float>(_height - 1)) {
        return true;
    }
    const int x0 = clampCell(firstColumn, _width);
    const int x1 = clampCell(lastColumn, _width);
    // The highest row from the bottom is the smallest y: with 10 rows, 2 to 6 from the bottom are
    // y = 3 to 7.
    const int y0 = _height - 1 - clampCell(highestRow, _height);
    const int y1 = _height - 1 - clampCell(lowestRow, _height);
    // Cells x0 to x1 of a row lie together in the sorted list, so two binary searches bound their
    // quads; cells without a quad have no entry.
    for (int y = y0; y <= y1; ++y) {
        const int firstCell = y * _width + x0;
        const int lastCell = y * _width + x1;
        const auto from = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), firstCell);
        const auto to = std::upper_bound(from, _atlasIndexArray.end(), lastCell);
        if (from == to)
            continue;
        const ssize_t first = from - _atlasIndexArray.begin();
        const ssize_t end = to - _atlasIndexArray.begin();
        // A run from 40 with 11 quads ends at 51, so one starting at 60 is 9 away and joins it; if
        // that one ends at 71, the count becomes 31.
        if (!_visibleRuns.empty() && first - (_visibleRuns.back().first + _visibleRuns.back().second) <= kRunMergeGap)
            _visibleRuns.back().second = end - _visibleRuns.back().first;
        else
            _visibleRuns.emplace_back(first, end - first);
    }
    return true;
}

// Runs as the callback of _culledCommand and reads _culledTransform and _visibleRuns as draw left
// them.
void TMXLayer::drawVisibleRuns()
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(_culledTransform);
    Texture2D* texture = _textureAtlas->getTexture();
    GL::bindTexture2D(texture ? texture->getName() : 0);
    // Texels and tiles of alpha 1 through the plain textured program come out with alpha 1, for which
    // these blend functions give the source unchanged: without blending the rasteriser need not read
    // what lies beneath.
    const auto same = [](const BlendFunc& a, const BlendFunc& b) { return a.src == b.src && a.dst == b.dst; };
    const bool opaque =
        texture && texture->isOpaque() && _opacity == 255 &&
        (same(_blendFunc, BlendFunc::ALPHA_PREMULTIPLIED) || same(_blendFunc, BlendFunc::ALPHA_NON_PREMULTIPLIED)) &&
        program == GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (opaque)
        GL::blendFunc(BlendFunc::DISABLE.src, BlendFunc::DISABLE.dst);
    else
        GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    for (const auto& run : _visibleRuns)
        _textureAtlas->drawNumberOfQuads(run.second, run.first);
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_textureAtlas->getTotalQuads() == 0)
        return;
    if (!findVisibleRuns(transform)) {
        SpriteBatchNode::draw(renderer, transform, flags);
        return;
    }
    if (_visibleRuns.empty())
        return;
    // Copied into a member because the callback takes no transform and runs after this method has
    // returned.
    _culledTransform = transform;
    _culledCommand.init(_globalZOrder, transform, flags);
    _culledCommand.func = [this]() { drawVisibleRuns(); };
    renderer->addCommand(&_culledCommand);
}

} // namespace kite
