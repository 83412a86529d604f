// libFuzzer entry for editor XML projects in simulator mode: the bytes as a project file converted
// in memory and built into a node tree, then its timeline read the same way. A crash or a sanitizer
// report is a fault; null is fine. Project nodes may name the input itself ("tree.csd"), which must
// not recurse. Seeds: corpus/node_tree_xml/, written by make_node_tree_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/StudioLoader.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

// Text widgets reach fontconfig, which keeps a few hundred bytes of its own until the process
// ends; that is not a fault of the loader.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

size_t walk(kite::Node* node)
{
    size_t count = 1 + node->getName().size();
    for (kite::Node* child : node->getChildren())
        count += walk(child);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kite::fuzz::writeScratchFile("tree.csd", data, size);
    static const bool searchesScratch = [] {
        kite::FileUtils::getInstance()->addSearchPath(kite::fuzz::scratchFolder(), true);
        return true;
    }();
    (void)searchesScratch;
    size_t count = 0;
    {
        kite::AutoreleasePool pool("fuzz");
        if (kite::Node* root = kite::StudioLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path))
            count = walk(root);
        if (auto* timeline =
                studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(path))
            count += static_cast<size_t>(timeline->getDuration()) + timeline->getTimelines().size();
    }
    // Each input starts without the loader's state, sheets and images of the one before.
    kite::StudioLoader::destroyInstance();
    kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
    return count == SIZE_MAX ? 1 : 0;
}
