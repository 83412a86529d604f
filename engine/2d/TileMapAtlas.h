#pragma once

#include <string>

#include "2d/AtlasNode.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Vec2.h"

namespace kite {

struct sImageTGA;

// A tile map read from a 24-bit TGA image: each pixel is a cell whose red value names the tile (0 is
// empty); green and blue are left to the game. All non-empty cells draw as quads of one atlas.
class TileMapAtlas : public AtlasNode
{
public:
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    // False for an unreadable map, a map of another depth than 24 bits, or a tile texture without a
    // whole item across.
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The map pixel of a cell; black outside the map or after releaseMap.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell; empty cells, cells outside the map and a released map are left alone.
    void setTile(const Color3B& tile, const Vec2& position);
    void releaseMap();

    void updateAtlasValues() override;

    sImageTGA* getTGAInfo() const { return _TGAInfo; }
    void setTGAInfo(sImageTGA* info) { _TGAInfo = info; }

protected:
    void loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index);

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    sImageTGA* _TGAInfo = nullptr;

private:
    // Byte offset of a cell's pixel, -1 outside the map.
    long pixelOffset(const Vec2& position) const;
};

} // namespace kite
