// libFuzzer entry for the editor's binary container: the bytes as a document, and when it is
// accepted every node walked and read as the armature and layout readers do. A crash or a
// sanitizer report is a fault; a refused document is fine. Seeds: corpus/editor_container/,
// written by make_armature_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/BinaryLoader.h"

namespace {

size_t walk(studio::BinaryLoader& loader, studio::stExpBinNode* node)
{
    size_t bytes = std::strlen(node->GetName(&loader)) + static_cast<size_t>(node->GetType(&loader));
    studio::stExpBinNode* children = node->GetChildArray(&loader);
    const int count = node->GetChildNum();
    if (!children)
        return bytes + std::strlen(node->GetValue(&loader));
    for (int i = 0; i < count; ++i)
        bytes += walk(loader, &children[i]);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so reading past it is a report.
    std::vector<char> buffer(data, data + size);
    studio::BinaryLoader loader;
    if (!loader.ReadBinaryBuffer(buffer.data(), buffer.size()))
        return 0;
    volatile size_t sink = walk(loader, loader.GetRootNode());
    (void)sink;
    return 0;
}
