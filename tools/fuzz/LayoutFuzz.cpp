// libFuzzer entry for UI layouts: the bytes as a layout file, JSON (KITE_FUZZ_LAYOUT_JSON, both the
// newer and the pre-250 reader, chosen by the file's version) or the binary container
// (KITE_FUZZ_LAYOUT_BINARY), built into a widget tree that is then walked. A crash or a sanitizer
// report is a fault; null or a partial tree is fine. Seeds: corpus/layout_json/ and
// corpus/layout_binary/, written by make_layout_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NodeFuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "ui/Widget.h"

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
            count = kite::fuzz::walkTree(root);
    }
    // Each input starts without the sheets and images of the one before.
    kite::fuzz::forgetSheetsAndImages();
    return count == SIZE_MAX ? 1 : 0;
}
