/*
 * Turns a cell's GID into the pixel rectangle of its tile, counting tiles left to right and then
 * down from the margin.
 */
#include "2d/TMXTilesetInfo.h"

#include <cmath>

#include "2d/TMXMapInfo.h"

namespace kite {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const
{
    gid = (gid & TILE_GID_MASK) - _firstGid;
    const float stride = _tileSize.width + static_cast<float>(_spacing);
    const float across =
        stride > 0.0f ? (_imageSize.width - 2.0f * static_cast<float>(_margin) + static_cast<float>(_spacing)) / stride
                      : 0.0f;
    // No whole tile across the image: there is no tile to cut.
    if (!(across >= 1.0f) || !std::isfinite(across))
        return Rect(0, 0, 0, 0);
    // The last column needs no spacing after it, hence the one spacing added above: width 70,
    // margin 1, spacing 2 and tile width 32 give 70 / 34, so 2 columns.
    const auto columns = static_cast<uint32_t>(across >= 4294967295.0f ? 4294967295.0f : across);
    const auto column = static_cast<float>(gid % columns);
    const auto row = static_cast<float>(gid / columns);
    return Rect(static_cast<float>(_margin) + column * stride,
                static_cast<float>(_margin) + row * (_tileSize.height + static_cast<float>(_spacing)), _tileSize.width,
                _tileSize.height);
}

} // namespace kite
