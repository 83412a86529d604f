// Sprite-sheet lists (every metadata format) read from memory into the frame cache, then
// removed again through the same list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "renderer/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A texture object without pixels: frames only keep it and read its size.
    static kite::Texture2D* texture = new kite::Texture2D();
    kite::AutoreleasePool pool("fuzz");
    kite::SpriteFrameCache* cache = kite::SpriteFrameCache::getInstance();
    const std::string content(reinterpret_cast<const char*>(data), size);
    cache->addSpriteFramesWithFileContent(content, texture);
    cache->removeSpriteFramesFromFileContent(content);
    cache->removeSpriteFrames();
    return 0;
}
