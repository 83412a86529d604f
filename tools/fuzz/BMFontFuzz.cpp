// libFuzzer entry for BMFont files: the bytes as a whole file, in the text form or, from "BMF" on,
// the binary one. A crash or a sanitizer report is a fault; any parse result is fine. Seeds:
// corpus/bmfont/, written by make_bmfont_seeds.py.
#include <cstddef>
#include <cstdint>

#include "2d/BMFontConfiguration.h"

namespace {

class FuzzConfiguration : public kite::BMFontConfiguration
{
public:
    FuzzConfiguration() = default;
    ~FuzzConfiguration() override = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzConfiguration* configuration = new FuzzConfiguration();
    if (configuration->parseConfigData(data, size, "/fuzz/font.fnt")) {
        // Touch what a font reads back.
        for (uint32_t id : configuration->getDefinitionOrder())
            (void)configuration->getCharacterDefinitions().at(id);
        (void)configuration->getKerningAmounts().size();
        (void)configuration->getAtlasName().size();
    }
    configuration->release();
    return 0;
}
