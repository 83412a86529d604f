// libFuzzer entry for one family of image decoders, chosen at build time by KITE_FUZZ_FAMILY_*.
// Each target feeds the bytes straight to its decoder, past format detection, so the fuzzer
// spends its time inside that decoder; the "any" target goes through the whole unwrapping path.
#include <cstddef>
#include <cstdint>

#include "base/Configuration.h"
#include "platform/Image.h"
#include "platform/TGAlib.h"

namespace {

class FuzzImage : public kite::Image
{
public:
    bool decode(const unsigned char* data, int64_t size)
    {
#if defined(KITE_FUZZ_FAMILY_png)
        return initWithPngData(data, size);
#elif defined(KITE_FUZZ_FAMILY_jpeg)
        return initWithJpgData(data, size);
#elif defined(KITE_FUZZ_FAMILY_tiff)
        return initWithTiffData(data, size);
#elif defined(KITE_FUZZ_FAMILY_pvr)
        return initWithPVRData(data, size);
#elif defined(KITE_FUZZ_FAMILY_etc)
        return initWithETCData(data, size);
#elif defined(KITE_FUZZ_FAMILY_s3tc)
        return initWithS3TCData(data, size);
#elif defined(KITE_FUZZ_FAMILY_atitc)
        return initWithATITCData(data, size);
#elif defined(KITE_FUZZ_FAMILY_tga)
        kite::tImageTGA* tga = kite::tgaLoadBuffer(data, static_cast<long>(size));
        bool ok = false;
        if (tga && tga->status == kite::TGA_OK) {
            ok = initWithTGAData(tga);
            if (ok)
                tga->imageData = nullptr;
        }
        kite::tgaDestroy(tga);
        return ok;
#else
        return initWithImageData(data, static_cast<long>(size));
#endif
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool configured = [] {
        // No compressed format on the GPU: every software decoder is reachable.
        kite::Configuration::getInstance()->setGPUFacts("fuzz", "fuzz", "fuzz", "", 4096, 8, 0);
        return true;
    }();
    (void)configured;
    if (size == 0)
        return 0;
    FuzzImage* image = new FuzzImage();
    image->decode(data, static_cast<int64_t>(size));
    image->release();
    return 0;
}
