// libFuzzer entry for editor XML projects in simulator mode: the bytes as a project file converted
// in memory and built into a node tree, then its timeline read the same way. A crash or a sanitizer
// report is a fault; null is fine. Project nodes may name the input itself ("tree.csd"), which must
// not recurse. Seeds: corpus/node_tree_xml/, written by make_node_tree_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NodeFuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/StudioLoader.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kite::fuzz::writeScratchFile("tree.csd", data, size);
    kite::fuzz::searchScratchFolder();
    size_t count = 0;
    {
        kite::AutoreleasePool pool("fuzz");
        if (kite::Node* root = kite::StudioLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path))
            count = kite::fuzz::walkTree(root);
        if (auto* timeline =
                studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(path))
            count += static_cast<size_t>(timeline->getDuration()) + timeline->getTimelines().size();
    }
    // Each input starts without the loader's state, sheets and images of the one before.
    kite::StudioLoader::destroyInstance();
    kite::fuzz::forgetSheetsAndImages();
    return count == SIZE_MAX ? 1 : 0;
}
