#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "2d/Node.h"
#include "2d/TMXMapInfo.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "renderer/PrimitiveCommand.h"

namespace kite {

class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXTilesetInfo;
class VertexBuffer;
class VertexData;

namespace experimental {

// One TMX layer drawn without sprites: a vertex buffer of quads for the non-empty cells and, each
// time the node moves or cells change, an index buffer of only the cells that can be on screen.
// Cells are drawn in groups of equal vertex Z, one command each (and one per 16,384 cells of a
// group, so 16-bit indices never wrap). Cells outside the layer are ignored (reads give null or 0).
class TMXLayer : public Node
{
public:
    // Quads one 16-bit index range can reach.
    static constexpr int kQuadsPerChunk = 65536 / 4;

    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void onChildDetached(Node* child) override;
    // A group of cells drawn by one command: vertex Z, then the 16,384-quad range of its vertices.
    using Group = std::pair<int, int>;

    void updateTotalQuads();
    void updateTiles(const Rect& culledRect);
    void updateVertexBuffer();
    void updateIndexBuffer();
    void updatePrimitives();
    int getVertexZForPos(const Vec2& pos) const;
    void parseInternalProperties();
    Mat4 tileToNodeTransform() const;
    Rect tileRect(uint32_t gid) const;

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = ORTHOGONAL;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    std::vector<unsigned short> _indices;
    std::map<Group, int> _indicesVertexZOffsets;
    std::map<Group, int> _indicesVertexZNumber;
    std::vector<PrimitiveCommand> _renderCommands;
    bool _dirty = true;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<VertexData*> _vData;
    IndexBuffer* _indexBuffer = nullptr;
    std::map<Group, Primitive*> _primitives;

private:
    int cellIndex(const Vec2& pos) const;

    size_t _cellCount = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace experimental
} // namespace kite
