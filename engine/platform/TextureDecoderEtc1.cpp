#include "platform/TextureDecoders.h"

#include <cstring>

namespace kite {

namespace {

constexpr size_t kEtc1BlockBytes = 8;

// Intensity modifiers per table codeword, by pixel index value: +small, +large, -small, -large.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

int expand4(int c)
{
    return (c << 4) | c;
}

int expand5(int c)
{
    return (c << 3) | (c >> 2);
}

uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Decodes one block into 16 RGB triples, row by row.
void decodeBlock(const uint8_t* block, uint8_t rgb[16][3])
{
    const bool differential = (block[3] & 0x2) != 0;
    const bool flip = (block[3] & 0x1) != 0;
    int base[2][3];
    for (int ch = 0; ch < 3; ++ch) {
        if (differential) {
            const int c = block[ch] >> 3;
            int delta = block[ch] & 0x7;
            if (delta >= 4)
                delta -= 8;
            base[0][ch] = expand5(c);
            // A sum outside 0..31 makes no valid block; keep it to five bits like the hardware adder.
            base[1][ch] = expand5((c + delta) & 0x1F);
        } else {
            base[0][ch] = expand4(block[ch] >> 4);
            base[1][ch] = expand4(block[ch] & 0xF);
        }
    }
    const int table[2] = {block[3] >> 5, (block[3] >> 2) & 0x7};
    const uint32_t indices = (static_cast<uint32_t>(block[4]) << 24) | (static_cast<uint32_t>(block[5]) << 16) |
                             (static_cast<uint32_t>(block[6]) << 8) | block[7];

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Without flip the halves are 2 x 4 side by side, with flip 4 x 2 one above the other.
            const int half = flip ? (y >= 2) : (x >= 2);
            // Indices run down the columns: the low 16 bits hold the low bit, the high 16 the high bit.
            const int bit = x * 4 + y;
            const int value = static_cast<int>(((indices >> (bit + 16)) & 1) << 1 | ((indices >> bit) & 1));
            const int modifier = kModifiers[table[half]][value];
            for (int ch = 0; ch < 3; ++ch)
                rgb[y * 4 + x][ch] = clampByte(base[half][ch] + modifier);
        }
    }
}

unsigned readBigEndian16(const uint8_t* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

} // namespace

int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, unsigned width, unsigned height, unsigned pixelSize,
                      unsigned stride, size_t dataLength)
{
    if (pixelSize != 2 && pixelSize != 3)
        return -1;
    const size_t w = width;
    const size_t h = height;
    size_t rowBytes = 0;
    size_t outBytes = 0;
    if (__builtin_mul_overflow(w, static_cast<size_t>(pixelSize), &rowBytes) || stride < rowBytes ||
        __builtin_mul_overflow(h, static_cast<size_t>(stride), &outBytes))
        return -1;
    // Rounded up in size_t: width + 3 would wrap in unsigned for the largest widths.
    const size_t blocksX = (w + 3) / 4;
    const size_t blocksY = (h + 3) / 4;
    size_t needed = 0;
    if (__builtin_mul_overflow(blocksX, blocksY, &needed) || __builtin_mul_overflow(needed, kEtc1BlockBytes, &needed) ||
        dataLength < needed)
        return -1;

    const uint8_t* block = pIn;
    uint8_t rgb[16][3];
    for (size_t by = 0; by < blocksY; ++by) {
        for (size_t bx = 0; bx < blocksX; ++bx, block += kEtc1BlockBytes) {
            decodeBlock(block, rgb);
            const size_t x0 = bx * 4;
            const size_t y0 = by * 4;
            const size_t cols = w - x0 < 4 ? w - x0 : 4;
            const size_t rows = h - y0 < 4 ? h - y0 : 4;
            for (size_t y = 0; y < rows; ++y) {
                uint8_t* out = pOut + (y0 + y) * stride + x0 * pixelSize;
                for (size_t x = 0; x < cols; ++x, out += pixelSize) {
                    const uint8_t* c = rgb[y * 4 + x];
                    if (pixelSize == 3) {
                        out[0] = c[0];
                        out[1] = c[1];
                        out[2] = c[2];
                    } else {
                        const unsigned v = ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3);
                        out[0] = static_cast<uint8_t>(v);
                        out[1] = static_cast<uint8_t>(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool etc1_pkm_is_valid(const uint8_t* pHeader)
{
    if (std::memcmp(pHeader, "PKM 10", 6) != 0)
        return false;
    // Format 0: ETC1 RGB without mipmaps.
    if (readBigEndian16(pHeader + 6) != 0)
        return false;
    const unsigned encodedWidth = readBigEndian16(pHeader + 8);
    const unsigned encodedHeight = readBigEndian16(pHeader + 10);
    const unsigned width = readBigEndian16(pHeader + 12);
    const unsigned height = readBigEndian16(pHeader + 14);
    // The encoded size is the size rounded up to whole blocks.
    return encodedWidth % 4 == 0 && encodedWidth >= width && encodedWidth < width + 4 && encodedHeight % 4 == 0 &&
           encodedHeight >= height && encodedHeight < height + 4;
}

unsigned etc1_pkm_get_width(const uint8_t* pHeader)
{
    return readBigEndian16(pHeader + 12);
}

unsigned etc1_pkm_get_height(const uint8_t* pHeader)
{
    return readBigEndian16(pHeader + 14);
}

} // namespace kite
