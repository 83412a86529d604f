/*
 * Decodes Base64 text into a malloc buffer that the caller must free. base64Decode() checks its
 * arguments and sizes the buffer; _base64Decode() looks up each character in a table built at
 * compile time, gathers four 6-bit values and writes them as three bytes.
 */
#include "base/Base64.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kite {

namespace {

struct DecodeTable
{
    signed char value[256];

    constexpr DecodeTable() : value()
    {
        // -1 marks characters outside the alphabet; real values run from 0 for 'A' to 63 for '/'.
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};

constexpr DecodeTable kDecode;

} // namespace

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength)
{
    unsigned int written = 0;
    std::uint32_t group = 0;
    int pending = 0;
    bool padded = false;

    for (unsigned int i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            padded = true;
            break;
        }
        const int v = kDecode.value[c];
        // Line breaks and other strays are skipped and do not count towards a group.
        if (v < 0)
            continue;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++pending == 4) {
            // "TWFu" gives 19, 22, 5 and 46, which join to 0x4D616E and come out as "Man".
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            pending = 0;
        }
    }

    // Without padding a partial group is dropped; with it, 2 or 3 characters still carry bytes.
    if (padded) {
        if (pending == 1) {
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
            *outLength = written;
            return 1;
        }
        if (pending == 2) {
            // Two characters hold 12 bits, and the low 4 are filler: "TQ==" gives 19 * 64 + 16 =
            // 1232, and 1232 >> 4 is 77, 'M'.
            out[written++] = static_cast<unsigned char>(group >> 4);
        } else if (pending == 3) {
            out[written++] = static_cast<unsigned char>(group >> 10);
            out[written++] = static_cast<unsigned char>(group >> 2);
        }
    }
    *outLength = written;
    return 0;
}

// Returns 0 for failure and for empty input alike; *out tells them apart, being null only on
// failure.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in && inLength > 0)
        return 0;

    // Exact in integers: every 4 characters give at most 3 bytes.
    const unsigned long long capacity = static_cast<unsigned long long>(inLength) * 3 / 4 + 1;
    // The length is returned as an int, so larger results are refused.
    if (capacity > static_cast<unsigned long long>(INT_MAX))
        return 0;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer)
        return 0;

    unsigned int decodedLength = 0;
    if (_base64Decode(in, inLength, buffer, &decodedLength) != 0) {
        std::printf("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(decodedLength);
}

} // namespace kite
