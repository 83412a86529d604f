// libFuzzer entry for TMX maps and TSX tilesets: the bytes as map text whose resource folder holds
// the same bytes as "tiles.tsx", so a map naming that file reads itself as its tileset (and a TSX
// naming itself too). A crash or a sanitizer report is a fault; any parse result is fine. Seeds:
// corpus/tmx/, written by make_tmx_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/TMXMapInfo.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::writeScratchFile("tiles.tsx", data, size);
    std::string folder = kite::fuzz::scratchFolder();
    folder.pop_back();
    const std::string text(reinterpret_cast<const char*>(data), size);
    kite::TMXMapInfo* info = kite::TMXMapInfo::createWithXML(text, folder);
    if (!info)
        return 0;
    // Read everything a map node reads.
    uint32_t sum = 0;
    for (kite::TMXLayerInfo* layer : info->getLayers()) {
        const size_t cells = layer->cellCount();
        if (layer->_tiles) {
            for (size_t i = 0; i < cells; ++i)
                sum += layer->_tiles[i];
        }
    }
    for (kite::TMXTilesetInfo* tileset : info->getTilesets()) {
        tileset->_imageSize = kite::Size(64, 32);
        sum += static_cast<uint32_t>(tileset->getRectForGID(sum | kite::TILE_FLIP_DIAGONAL).origin.x);
    }
    for (kite::TMXObjectGroup* group : info->getObjectGroups())
        sum += static_cast<uint32_t>(group->getObjects().size() + group->getProperties().size());
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
