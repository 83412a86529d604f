// Node-tree buffers through the timeline cache: verified and read, then a clone of the timeline is
// bound to a small tree and played (random access, steps, the end of its range).
#include <cstddef>
#include <cstdint>

#include "2d/Node.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimelineCache.h"

using namespace studio::timeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::AutoreleasePool pool("fuzz");
    const std::string path = kite::fuzz::writeScratchFile("timeline.csb", data, size);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    if (ActionTimeline* action = cache->createActionWithFlatBuffersFile(path)) {
        // Action tags 0 to 2 on a root and two children, as the seeds use them.
        kite::Node* root = kite::Node::create();
        for (int tag = 0; tag < 3; ++tag) {
            kite::Node* node = tag == 0 ? root : kite::Node::create();
            auto* extension = studio::ObjectExtensionData::create();
            extension->setActionTag(tag);
            node->setUserObject(extension);
            node->setTag(tag);
            if (node != root)
                root->addChild(node);
        }
        int events = 0;
        action->setFrameEventCallFunc([&events](Frame*) { ++events; });
        root->runAction(action);
        const int end = action->getDuration() < 0 || action->getDuration() > 600 ? 600 : action->getDuration();
        action->gotoFrameAndPause(end / 2);
        action->gotoFrameAndPlay(0, end, false);
        for (int i = 0; i < 40; ++i)
            action->step(1.0f / 20.0f);
        action->play("walk", true);
        action->step(1.0f / 60.0f);
        root->stopAllActions();
    }
    ActionTimelineCache::destroyInstance();
    return 0;
}
