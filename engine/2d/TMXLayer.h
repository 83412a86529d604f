#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "2d/SpriteBatchNode.h"
#include "2d/TMXMapInfo.h"
#include "base/Value.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"

namespace kite {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// One TMX layer drawn as a sprite batch: a quad per non-empty cell, no sprite per cell. A spare
// sprite computes the quads; getTileAt makes a real sprite that takes over its cell's quad.
// Cells outside the layer, and every edit after releaseMap, are ignored (reads give null or 0).
class TMXLayer : public SpriteBatchNode
{
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // Takes the layer record's tile array over. A layer without tileset or texture is built
    // empty: it draws nothing and refuses new cells.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Frees the tile and atlas index arrays; the layer can no longer be edited.
    void releaseMap();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // Bottom-left corner of the cell in node space (points).
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // Takes tiles (malloc'ed, layer width x height cells) over.
    void setTiles(uint32_t* tiles);
    // Cells a tile array given to setTiles must hold: fixed when the layer is made.
    size_t getCellCount() const { return _cellCount; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // The atlas index array: the cell shown by each quad, ascending. Empty after releaseMap.
    const std::vector<int>& getAtlasIndexArray() const { return _atlasIndexArray; }

    std::string getDescription() const override;
    // An orthogonal layer draws only the tiles that reach into the window.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using SpriteBatchNode::addChild;
    // Cells come only from the map: children cannot be added.
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;
    // Each tile goes as removeChild takes it; the cells that never had a sprite stay drawn.
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void parseInternalProperties();
    void appendTileForGID(uint32_t gid, const Vec2& pos);
    void insertTileForGID(uint32_t gid, const Vec2& pos);
    void updateTileForGID(uint32_t gid, const Vec2& pos);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    Sprite* reusedTileWithRect(const Rect& rect);
    int getVertexZForPos(const Vec2& pos) const;
    Rect tileRect(uint32_t gid) const;

    std::string _layerName;
    unsigned char _opacity = 0;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::vector<int> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = ORTHOGONAL;
    ValueMap _properties;

private:
    // The cell index of a coordinate inside the layer with a tile array, else -1.
    int cellIndex(const Vec2& pos) const;
    // Position of cell z in the atlas index array, -1 when it has no quad.
    ssize_t atlasIndexForExistantZ(int z) const;
    bool canDrawCells() const { return _tileSet && _hasTexture; }
    // The runs of atlas quads (first, count) whose tiles may show in the window, in atlas order; false
    // when the layer cannot tell and draws every quad.
    bool findVisibleRuns(const Mat4& transform);
    void drawVisibleRuns();

    CustomCommand _culledCommand;
    Mat4 _culledTransform;
    std::vector<std::pair<ssize_t, ssize_t>> _visibleRuns;

    // Cells the tile array holds (fixed at initialisation: a later layer size cannot widen it).
    size_t _cellCount = 0;
    int _width = 0;
    int _height = 0;
    bool _hasTexture = false;
    bool _released = false;
};

} // namespace kite
