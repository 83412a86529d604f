#include "platform/TextureDecoders.h"

#include <cstring>
#include <memory>
#include <new>

namespace kite {

namespace {

// A block colour widened to 5 bits per colour channel and 4 bits of alpha.
struct Colour
{
    int r, g, b, a;
};

struct Rgba8
{
    int r, g, b, a;
};

struct Block
{
    uint32_t modulation;
    uint32_t colour;
};

int widen4To5(int c)
{
    return (c << 1) | (c >> 3);
}

// Colour A: the low half of the colour word, its bit 0 being the modulation mode.
// Opaque 5:5:4, translucent 3:4:4:3 (alpha first).
Colour unpackColourA(uint32_t word)
{
    if (word & 0x8000)
        return {static_cast<int>((word >> 10) & 0x1F), static_cast<int>((word >> 5) & 0x1F),
                widen4To5(static_cast<int>((word >> 1) & 0xF)), 0xF};
    const int b3 = static_cast<int>((word >> 1) & 0x7);
    return {widen4To5(static_cast<int>((word >> 8) & 0xF)), widen4To5(static_cast<int>((word >> 4) & 0xF)),
            (b3 << 2) | (b3 >> 1), static_cast<int>((word >> 12) & 0x7) << 1};
}

// Colour B: the high half. Opaque 5:5:5, translucent 3:4:4:4.
Colour unpackColourB(uint32_t word)
{
    word >>= 16;
    if (word & 0x8000)
        return {static_cast<int>((word >> 10) & 0x1F), static_cast<int>((word >> 5) & 0x1F),
                static_cast<int>(word & 0x1F), 0xF};
    return {widen4To5(static_cast<int>((word >> 8) & 0xF)), widen4To5(static_cast<int>((word >> 4) & 0xF)),
            widen4To5(static_cast<int>(word & 0xF)), static_cast<int>((word >> 12) & 0x7) << 1};
}

// Position of block (xPos, yPos) in the stored order: the bits of y and x interleaved from the
// lowest, y first, as far as the smaller side goes; the larger side's remaining bits on top.
size_t TwiddleUV(size_t ySize, size_t xSize, size_t yPos, size_t xPos)
{
    size_t index = 0;
    unsigned level = 0;
    while ((size_t{1} << level) < xSize && (size_t{1} << level) < ySize) {
        index |= ((yPos >> level) & 1) << (2 * level);
        index |= ((xPos >> level) & 1) << (2 * level + 1);
        ++level;
    }
    const size_t rest = xSize > ySize ? xPos >> level : yPos >> level;
    return index | (rest << (2 * level));
}

// Bilinear blend of the four block colours around a pixel, u and v being its distance from the
// centre of p. The weighted sum keeps 4 (2-bit mode: 5) fraction bits, which the final shifts
// turn into 8-bit channels with the top bits repeated below.
Rgba8 InterpolateColours(const Colour& p, const Colour& q, const Colour& r, const Colour& s, bool do2bitMode, int u,
                         int v)
{
    const int blockWidth = do2bitMode ? 8 : 4;
    const int wp = (blockWidth - u) * (4 - v);
    const int wq = u * (4 - v);
    const int wr = (blockWidth - u) * v;
    const int ws = u * v;
    const int f = do2bitMode ? 5 : 4;
    auto colour = [&](int Colour::*ch) {
        const int sum = p.*ch * wp + q.*ch * wq + r.*ch * wr + s.*ch * ws;
        return (sum >> (f - 3)) + (sum >> (f + 2));
    };
    const int alphaSum = p.a * wp + q.a * wq + r.a * wr + s.a * ws;
    return {colour(&Colour::r), colour(&Colour::g), colour(&Colour::b), (alphaSum >> (f - 4)) + (alphaSum >> f)};
}

bool isPowerOfTwo(size_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Modulation map entries: the weight of colour B in eighths (0..8) in the low bits; kPunch marks
// a 4-bit punch-through pixel (alpha 0); kPending a 2-bit pixel still to be filled from its
// neighbours, with its kind of fill in the low bits.
constexpr uint8_t kPunch = 0x40;
constexpr uint8_t kPending = 0x80;
enum Fill : uint8_t
{
    kFillBoth,
    kFillHorizontal,
    kFillVertical,
};

constexpr uint8_t kLevels[4] = {0, 3, 5, 8};
constexpr uint8_t kPunchLevels[4] = {0, 4, 4, 8};

void modulate4bit(const Block& block, uint8_t* map, size_t mapWidth)
{
    const bool punchThrough = (block.colour & 1) != 0;
    for (size_t y = 0; y < 4; ++y) {
        for (size_t x = 0; x < 4; ++x) {
            const unsigned value = (block.modulation >> (2 * (y * 4 + x))) & 0x3;
            uint8_t entry = punchThrough ? kPunchLevels[value] : kLevels[value];
            if (punchThrough && value == 2)
                entry |= kPunch;
            map[y * mapWidth + x] = entry;
        }
    }
}

void modulate2bit(const Block& block, uint8_t* map, size_t mapWidth)
{
    uint32_t bits = block.modulation;
    if ((block.colour & 1) == 0) {
        // One bit per pixel: colour A or colour B.
        for (size_t y = 0; y < 4; ++y)
            for (size_t x = 0; x < 8; ++x)
                map[y * mapWidth + x] = ((bits >> (y * 8 + x)) & 1) ? 8 : 0;
        return;
    }
    // Two bits for every other pixel in a checkerboard; the rest are filled from their neighbours.
    // The low bits of the first value and of the one at (4, 2) double as the kind of fill, and
    // take the value of the bit above them.
    Fill fill = kFillBoth;
    if (bits & 1) {
        fill = (bits & (1u << 20)) ? kFillVertical : kFillHorizontal;
        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    }
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    for (size_t y = 0; y < 4; ++y) {
        for (size_t x = 0; x < 8; ++x) {
            uint8_t& entry = map[y * mapWidth + x];
            if (((x ^ y) & 1) == 0)
                entry = kLevels[(bits >> (2 * (y * 4 + x / 2))) & 0x3];
            else
                entry = kPending | fill;
        }
    }
}

// Every neighbour of a pending pixel lies on the other colour of the checkerboard, so it is
// either stored or from a one-bit block: never pending itself.
void fillPending(uint8_t* map, size_t mapWidth, size_t mapHeight)
{
    for (size_t y = 0; y < mapHeight; ++y) {
        for (size_t x = 0; x < mapWidth; ++x) {
            uint8_t& entry = map[y * mapWidth + x];
            if ((entry & kPending) == 0)
                continue;
            const int left = map[y * mapWidth + (x + mapWidth - 1) % mapWidth];
            const int right = map[y * mapWidth + (x + 1) % mapWidth];
            const int up = map[((y + mapHeight - 1) % mapHeight) * mapWidth + x];
            const int down = map[((y + 1) % mapHeight) * mapWidth + x];
            switch (entry & 0x3) {
            case kFillHorizontal:
                entry = static_cast<uint8_t>((left + right + 1) / 2);
                break;
            case kFillVertical:
                entry = static_cast<uint8_t>((up + down + 1) / 2);
                break;
            default:
                entry = static_cast<uint8_t>((left + right + up + down + 2) / 4);
                break;
            }
        }
    }
}

uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool PVRTDecompressPVRTC(const uint8_t* compressedData, int width, int height, uint8_t* resultImage, bool do2bitMode,
                         size_t dataLength)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t blockWidth = do2bitMode ? 8 : 4;
    const size_t blockHeight = 4;
    const size_t blocksX = w / blockWidth < 2 ? 2 : w / blockWidth;
    const size_t blocksY = h / blockHeight < 2 ? 2 : h / blockHeight;
    // The twiddled order is only defined for power-of-two block counts; past them it would index
    // outside the data.
    if (!isPowerOfTwo(blocksX) || !isPowerOfTwo(blocksY) || blocksX * blockWidth < w || blocksY * blockHeight < h)
        return false;
    size_t outBytes = 0;
    size_t blockCount = 0;
    size_t needed = 0;
    if (__builtin_mul_overflow(w, h, &outBytes) || __builtin_mul_overflow(outBytes, size_t{4}, &outBytes) ||
        __builtin_mul_overflow(blocksX, blocksY, &blockCount) || __builtin_mul_overflow(blockCount, size_t{8}, &needed))
        return false;
    const size_t mapWidth = blocksX * blockWidth;
    const size_t mapHeight = blocksY * blockHeight;
    size_t mapBytes = 0;
    if (__builtin_mul_overflow(mapWidth, mapHeight, &mapBytes))
        return false;

    std::unique_ptr<Block[]> blocks;
    std::unique_ptr<uint8_t[]> map;
    if (dataLength >= needed) {
        blocks.reset(new (std::nothrow) Block[blockCount]);
        map.reset(new (std::nothrow) uint8_t[mapBytes]);
    }
    if (!blocks || !map) {
        // Callers ignore the result: leave them transparent black rather than uninitialised.
        std::memset(resultImage, 0, outBytes);
        return false;
    }

    for (size_t by = 0; by < blocksY; ++by) {
        for (size_t bx = 0; bx < blocksX; ++bx) {
            const uint8_t* src = compressedData + TwiddleUV(blocksY, blocksX, by, bx) * 8;
            Block& block = blocks[by * blocksX + bx];
            block.modulation = readU32(src);
            block.colour = readU32(src + 4);
            uint8_t* mapBlock = map.get() + by * blockHeight * mapWidth + bx * blockWidth;
            if (do2bitMode)
                modulate2bit(block, mapBlock, mapWidth);
            else
                modulate4bit(block, mapBlock, mapWidth);
        }
    }
    if (do2bitMode)
        fillPending(map.get(), mapWidth, mapHeight);

    // Each block's colours sit at its centre; a pixel blends the four blocks whose centres
    // surround it, wrapping around the edges.
    for (size_t y = 0; y < h; ++y) {
        const size_t sy = (y + mapHeight - blockHeight / 2) % mapHeight;
        const size_t by0 = sy / blockHeight;
        const size_t by1 = (by0 + 1) % blocksY;
        const int v = static_cast<int>(sy % blockHeight);
        for (size_t x = 0; x < w; ++x) {
            const size_t sx = (x + mapWidth - blockWidth / 2) % mapWidth;
            const size_t bx0 = sx / blockWidth;
            const size_t bx1 = (bx0 + 1) % blocksX;
            const int u = static_cast<int>(sx % blockWidth);
            const Block& p = blocks[by0 * blocksX + bx0];
            const Block& q = blocks[by0 * blocksX + bx1];
            const Block& r = blocks[by1 * blocksX + bx0];
            const Block& s = blocks[by1 * blocksX + bx1];
            const Rgba8 a = InterpolateColours(unpackColourA(p.colour), unpackColourA(q.colour),
                                               unpackColourA(r.colour), unpackColourA(s.colour), do2bitMode, u, v);
            const Rgba8 b = InterpolateColours(unpackColourB(p.colour), unpackColourB(q.colour),
                                               unpackColourB(r.colour), unpackColourB(s.colour), do2bitMode, u, v);
            const uint8_t entry = map[y * mapWidth + x];
            const int m = entry & 0xF;
            uint8_t* out = resultImage + (y * w + x) * 4;
            out[0] = static_cast<uint8_t>((a.r * (8 - m) + b.r * m) >> 3);
            out[1] = static_cast<uint8_t>((a.g * (8 - m) + b.g * m) >> 3);
            out[2] = static_cast<uint8_t>((a.b * (8 - m) + b.b * m) >> 3);
            out[3] = (entry & kPunch) ? 0 : static_cast<uint8_t>((a.a * (8 - m) + b.a * m) >> 3);
        }
    }
    return true;
}

} // namespace kite
