#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "base/Value.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace kite {

// One tile layer of a map as read from the file. The tile array (malloc'ed, width x height GIDs in
// row order from the top row) is freed here unless a layer node took it over (_ownTiles false).
class TMXLayerInfo : public Ref
{
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMap& getProperties() { return _properties; }

    // Frees an owned array and takes tiles (may be null).
    void replaceTiles(uint32_t* tiles);
    // Cells of the layer when its size is usable for a tile array, otherwise 0.
    size_t cellCount() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

} // namespace kite
