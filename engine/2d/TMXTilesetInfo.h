#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "math/Rect.h"
#include "math/Size.h"

namespace kite {

// One tileset of a map: an image cut into equal tiles, covering the GIDs from its first GID up.
class TMXTilesetInfo : public Ref
{
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // Pixel rectangle (y down) of the tile of gid in the image. Flags are ignored. An image too
    // narrow for one tile gives an empty rectangle.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    // Filled in from the loaded texture by the layer that uses the tileset.
    Size _imageSize;
};

} // namespace kite
