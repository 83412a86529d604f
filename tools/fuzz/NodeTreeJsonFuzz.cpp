// libFuzzer entry for JSON node trees: the bytes as a ".json" node file through the node-tree
// loader, and the tree walked. A crash or a sanitizer report is a fault; null is fine. Sub-graphs
// may name the input itself ("tree.json"), which must not recurse. Seeds: corpus/node_tree_json/,
// written by make_node_tree_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NodeFuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/StudioLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kite::fuzz::writeScratchFile("tree.json", data, size);
    kite::fuzz::searchScratchFolder();
    size_t count = 0;
    {
        kite::AutoreleasePool pool("fuzz");
        if (kite::Node* root = kite::StudioLoader::createNode(path))
            count = kite::fuzz::walkTree(root);
    }
    // Each input starts without the loader's state, sheets and images of the one before.
    kite::StudioLoader::destroyInstance();
    kite::fuzz::forgetSheetsAndImages();
    return count == SIZE_MAX ? 1 : 0;
}
