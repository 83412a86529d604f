// Base64 decoding, both entry points; the buffer form gets exactly the room it documents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 1 MiB are skipped, which also keeps the narrowing to unsigned int below
    // lossless.
    if (size > 1u << 20)
        return 0;
    const auto length = static_cast<unsigned int>(size);
    unsigned char* out = nullptr;
    const int decoded = kite::base64Decode(data, length, &out);
    // Four characters carry three bytes, so 8 input bytes allow at most 8 * 3 / 4 + 1 = 7; a null
    // buffer is accepted only with a count of zero.
    if (decoded < 0 || (decoded > 0 && !out) || static_cast<size_t>(decoded) > size * 3 / 4 + 1)
        std::abort();
    std::free(out);

    std::vector<unsigned char> room(size * 3 / 4 + 1);
    unsigned int roomLength = 0;
    kite::_base64Decode(data, length, room.data(), &roomLength);
    if (roomLength > room.size())
        std::abort();
    return 0;
}
