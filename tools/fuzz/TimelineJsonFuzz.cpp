// JSON timeline text through the timeline cache: duration and speed are read, tracks never.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/timeline/ActionTimelineCache.h"

using namespace studio::timeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first, so it is drained last, after the cache instance below is destroyed.
    kite::AutoreleasePool pool("fuzz");
    const std::string text(reinterpret_cast<const char*>(data), size);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    if (ActionTimeline* action = cache->loadAnimationActionWithContent("fuzz.ExportJson", text)) {
        // Playback runs on the clone, not on the action the cache handed out.
        ActionTimeline* copy = action->clone();
        copy->gotoFrameAndPlay(0, copy->getDuration(), false);
        copy->step(1.0f / 60.0f);
    }
    // Every input loads under the same name, so a kept cache could answer with an earlier input's
    // action.
    ActionTimelineCache::destroyInstance();
    return 0;
}
