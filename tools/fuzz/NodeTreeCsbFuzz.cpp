// libFuzzer entry for node-tree buffers: the bytes as a ".csb" file through the node-tree loader,
// with a per-node callback, and the tree walked. A crash or a sanitizer report is a fault; null is
// fine. Project nodes may name the input itself ("tree.csb"), which must not recurse. Seeds:
// corpus/node_tree_csb/, written by make_node_tree_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NodeFuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/StudioLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kite::fuzz::writeScratchFile("tree.csb", data, size);
    kite::fuzz::searchScratchFolder();
    size_t count = 0;
    {
        kite::AutoreleasePool pool("fuzz");
        size_t called = 0;
        kite::Node* root = kite::StudioLoader::createNode(path, [&called](kite::Ref*) { ++called; });
        if (root)
            count = kite::fuzz::walkTree(root) + called;
    }
    // Each input starts without the loader's state, sheets and images of the one before.
    kite::StudioLoader::destroyInstance();
    kite::fuzz::forgetSheetsAndImages();
    return count == SIZE_MAX ? 1 : 0;
}
