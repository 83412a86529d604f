// zlib and gzip streams through ZipUtils, with the default output buffer and with a tiny first
// buffer so that every growth step runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        // A ceiling the fuzzer can reach, so its refusal path is covered too.
        kite::ZipUtils::setMaxInflatedSize(8u * 1024u * 1024u);
        return true;
    }();
    (void)limited;
    const long length = static_cast<long>(size);
    (void)kite::ZipUtils::isGZipBuffer(data, length);
    unsigned char* out = nullptr;
    long outLength = 0;
    kite::ZipUtils::inflateMemoryWithHint(data, length, &out, &outLength, 1);
    std::free(out);
    out = nullptr;
    kite::ZipUtils::inflateMemory(data, length, &out);
    std::free(out);
    return 0;
}
