// Animation lists (both versions) read from memory. A few frames are in the cache, under the
// names the seeds use, so the lists can find them; sheets a list names are looked up relative to
// a file in the scratch folder, where none exist.
#include <cstddef>
#include <cstdint>

#include "2d/AnimationCache.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        auto* texture = new kite::Texture2D();
        kite::SpriteFrameCache* frames = kite::SpriteFrameCache::getInstance();
        for (const char* name : {"a", "b", "hero-0", "hero-1", "hero-2", "a.png", "b.png"})
            frames->addSpriteFrame(kite::SpriteFrame::createWithTexture(texture, kite::Rect(0, 0, 4, 4)), name);
        texture->release();
        return true;
    }();
    (void)ready;
    kite::AutoreleasePool pool("fuzz");
    const kite::ValueMap dictionary = kite::FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(data), static_cast<int>(size));
    kite::AnimationCache* cache = kite::AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(dictionary, kite::fuzz::scratchFolder() + "animations.plist");
    kite::AnimationCache::destroyInstance();
    return 0;
}
