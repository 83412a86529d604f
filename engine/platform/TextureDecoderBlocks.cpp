/*
 * Holds the steps that the S3TC and ATC decoders share. decodeLevel checks the sizes and the data
 * length, then walks the blocks row by row and calls the format's decoder through a function
 * pointer. That decoder uses the other functions in a fixed order: applyColourIndices first,
 * because it overwrites the pixels, then at most one alpha function, which adds to them, and
 * storeBlock last.
 */
#include "platform/TextureDecoderBlocks.h"

namespace kite {
namespace blockdecode {

void applyColourIndices(const uint8_t* colourBlock, const uint32_t palette[4], uint32_t pixels[16])
{
    const uint32_t indices = readU32(colourBlock + 4);
    for (int i = 0; i < 16; ++i)
        pixels[i] = palette[(indices >> (2 * i)) & 0x3];
}

// The colours must arrive with bits 24-31 clear. The largest nibble gives 15 x 17 = 255, which
// just fills the byte.
void addExplicitAlpha(const uint8_t* alphaBlock, uint32_t pixels[16])
{
    const uint64_t alphas =
        static_cast<uint64_t>(readU32(alphaBlock)) | (static_cast<uint64_t>(readU32(alphaBlock + 4)) << 32);
    for (int i = 0; i < 16; ++i)
        pixels[i] += static_cast<uint32_t>(((alphas >> (4 * i)) & 0xF) * 17) << 24;
}

void addInterpolatedAlpha(const uint8_t* alphaBlock, uint32_t pixels[16])
{
    const uint32_t a0 = alphaBlock[0];
    const uint32_t a1 = alphaBlock[1];
    uint32_t a[8] = {a0, a1};
    // With a0 80 and a1 10, slots 2 to 7 become 70, 60, 50, 40, 30 and 20.
    if (a0 >= a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            a[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Four steps instead of six leave two slots for fixed 0 and 255: 10 and 60 give 20, 30, 40
        // and 50.
        for (uint32_t i = 1; i <= 4; ++i)
            a[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The 3-bit indices cross byte borders (pixel 5 uses bits 15 to 17), so the six bytes are
    // joined into one 48-bit value first.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(alphaBlock[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        pixels[i] += a[(indices >> (3 * i)) & 0x7] << 24;
}

void storeBlock(const uint32_t pixels[16], uint32_t* out, int stride)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)] = pixels[y * 4 + x];
}

bool decodeLevel(const uint8_t* data, uint32_t* out, int width, int height, size_t blockBytes, size_t dataLength,
                 BlockDecoder decodeBlock, int mode)
{
    if (width < 0 || height < 0)
        return false;
    // Only whole 4 x 4 blocks are decoded; a smaller level stays transparent black.
    if (width < 4 || height < 4)
        return true;

    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // The level is stored as whole blocks, partial ones at the right and bottom edges included, so
    // a row of blocks is (width + 3) / 4 blocks long whatever the width.
    const size_t blocksX = (w + 3) / 4;
    const size_t blocksY = (h + 3) / 4;
    size_t needed = 0;
    size_t pixelCount = 0;
    if (__builtin_mul_overflow(blocksX, blocksY, &needed) || __builtin_mul_overflow(needed, blockBytes, &needed) ||
        __builtin_mul_overflow(w, h, &pixelCount) || __builtin_mul_overflow(pixelCount, sizeof(uint32_t), &pixelCount))
        return false;
    // Checked before the first write, so data that is too short leaves out untouched.
    if (dataLength < needed)
        return false;

    const uint8_t* block = data;
    for (size_t by = 0; by < blocksY; ++by) {
        for (size_t bx = 0; bx < blocksX; ++bx, block += blockBytes) {
            const size_t x0 = bx * 4;
            const size_t y0 = by * 4;
            uint32_t* target = out + y0 * w + x0;
            if (x0 + 4 <= w && y0 + 4 <= h) {
                decodeBlock(block, target, width, mode);
                continue;
            }
            // An edge block is decoded whole into a temporary and only the part inside the level
            // is copied: at width 10 the third block has x0 = 8 and keeps 2 columns.
            uint32_t pixels[16];
            decodeBlock(block, pixels, 4, mode);
            const size_t cols = w - x0 < 4 ? w - x0 : 4;
            const size_t rows = h - y0 < 4 ? h - y0 : 4;
            for (size_t y = 0; y < rows; ++y)
                for (size_t x = 0; x < cols; ++x)
                    target[y * w + x] = pixels[y * 4 + x];
        }
    }
    return true;
}

} // namespace blockdecode
} // namespace kite
