#pragma once

#include <cstddef>
#include <cstdint>

// Pieces shared by the 4 x 4 block decoders (S3TC and ATC).

namespace kite {
namespace blockdecode {

inline uint32_t readU16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

inline uint32_t readU32(const uint8_t* p)
{
    return readU16(p) | (readU16(p + 2) << 16);
}

struct Rgb
{
    uint32_t r, g, b;
};

// Red and blue take no low-bit replication; green repeats its top two bits.
inline Rgb expand565(uint32_t c)
{
    return {(c >> 11) << 3, (((c >> 5) & 0x3F) << 2) | ((c >> 9) & 0x3), (c & 0x1F) << 3};
}

inline uint32_t pack(const Rgb& c)
{
    return c.r | (c.g << 8) | (c.b << 16);
}

// (2a + b) x 21 / 64 per channel: close to a third, kept as is.
inline Rgb twoThirdsOneThird(const Rgb& a, const Rgb& b)
{
    return {((2 * a.r + b.r) * 21) >> 6, ((2 * a.g + b.g) * 21) >> 6, ((2 * a.b + b.b) * 21) >> 6};
}

// Sixteen colours from a palette of four and the 2-bit indices, pixel 0 in the lowest bits.
void applyColourIndices(const uint8_t* colourBlock, const uint32_t palette[4], uint32_t pixels[16]);

// Sixteen 4-bit alphas x 17 added into bits 24-31.
void addExplicitAlpha(const uint8_t* alphaBlock, uint32_t pixels[16]);

// Two end points and sixteen 3-bit indices, added into bits 24-31.
void addInterpolatedAlpha(const uint8_t* alphaBlock, uint32_t pixels[16]);

void storeBlock(const uint32_t pixels[16], uint32_t* out, int stride);

using BlockDecoder = void (*)(const uint8_t* block, uint32_t* out, int stride, int mode);

// Walks the blocks of a level and checks the data length first; see s3tc_decode.
bool decodeLevel(const uint8_t* data, uint32_t* out, int width, int height, size_t blockBytes, size_t dataLength,
                 BlockDecoder decodeBlock, int mode);

} // namespace blockdecode
} // namespace kite
