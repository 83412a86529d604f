/*
 * Manages the ownership and the size of a layer's tile array: who frees it and how many cells it
 * holds.
 */
#include "2d/TMXLayerInfo.h"

#include <cmath>
#include <cstdlib>

#include "2d/TMXMapInfo.h"

namespace kite {

TMXLayerInfo::~TMXLayerInfo()
{
    if (_ownTiles)
        std::free(_tiles);
}

void TMXLayerInfo::replaceTiles(uint32_t* tiles)
{
    if (_ownTiles && _tiles != tiles)
        std::free(_tiles);
    _tiles = tiles;
    _ownTiles = true;
}

size_t TMXLayerInfo::cellCount() const
{
    const float width = _layerSize.width;
    const float height = _layerSize.height;
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0f || height < 1.0f)
        return 0;
    const double cap = static_cast<double>(TMXMapInfo::kMaxLayerCells);
    // Counts whole tiles only: 10.5 x 4 gives 40 cells. Double keeps products exact that float
    // would round.
    const double cells = std::floor(static_cast<double>(width)) * std::floor(static_cast<double>(height));
    if (cells > cap)
        return 0;
    return static_cast<size_t>(cells);
}

} // namespace kite
