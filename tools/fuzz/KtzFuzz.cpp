// "KTZ!" and "KTZp" buffers through ZipUtils. The buffer is descrambled in place, so it is a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The all-zero default key, as in most scrambled fixtures (tools/make_ktz_fixtures.py).
    static const bool limited = [] {
        kite::ZipUtils::setMaxInflatedSize(8u * 1024u * 1024u);
        return true;
    }();
    (void)limited;
    std::vector<unsigned char> buffer(data, data + size);
    const long length = static_cast<long>(size);
    if (!kite::ZipUtils::isKTZBuffer(buffer.data(), length))
        return 0;
    unsigned char* out = nullptr;
    kite::ZipUtils::inflateKTZBuffer(buffer.data(), length, &out);
    std::free(out);
    return 0;
}
