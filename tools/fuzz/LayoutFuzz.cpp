// libFuzzer entry for UI layouts: the bytes as a layout file, JSON (KITE_FUZZ_LAYOUT_JSON, both the
// newer and the pre-250 reader, chosen by the file's version) or the binary container
// (KITE_FUZZ_LAYOUT_BINARY), built into a widget tree that is then walked. A crash or a sanitizer
// report is a fault; null or a partial tree is fine. Seeds: corpus/layout_json/ and
// corpus/layout_binary/, written by make_layout_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "ui/Widget.h"

// Text widgets reach fontconfig, which keeps a few hundred bytes of its own until the process
// ends; that is not a fault of the reader.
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
#if defined(KITE_FUZZ_LAYOUT_BINARY)
    const std::string path = kite::fuzz::writeScratchFile("layout.csb", data, size);
#else
    const std::string path = kite::fuzz::writeScratchFile("layout.json", data, size);
#endif
    size_t count = 0;
    {
        kite::AutoreleasePool pool("fuzz");
        auto* reader = studio::GUIReader::getInstance();
#if defined(KITE_FUZZ_LAYOUT_BINARY)
        kite::ui::Widget* root = reader->widgetFromBinaryFile(path.c_str());
#else
        kite::ui::Widget* root = reader->widgetFromJsonFile(path.c_str());
#endif
        if (root)
            count = walk(root);
    }
    // Each input starts without the sheets and images of the one before.
    kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
    return count == SIZE_MAX ? 1 : 0;
}
