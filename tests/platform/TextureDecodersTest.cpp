/*
 * Checks the software decoders for S3TC, ATC, ETC1 and PVRTC against small compressed blocks with
 * colours worked out by hand. Helper functions pack end points, alphas and pixel indices into the
 * bit layout of each format, the decoder runs on the result, and chosen pixels are compared. Most
 * tests are tables of cases that share one loop, with the case name added to failure messages.
 * Output buffers are often prefilled with a marker value or given spare room, so that a write
 * outside the image or during a refused call is noticed.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/TextureDecoders.h"

using namespace kite;

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels16 = std::array<int, 16>;

// Red goes in the lowest byte, which puts the bytes in R, G, B, A order in little-endian memory.
// Channels are not masked, so each must be within 0 to 255.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Comparing these strings rather than the packed numbers makes a failed check print its four
// channels.
std::string show(uint32_t c)
{
    return "(" + std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
           std::to_string((c >> 16) & 0xFF) + "," + std::to_string(c >> 24) + ")";
}

void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixel i takes index pattern[i]; pixel 0 is the top left, row by row.
Bytes colourBlock(uint32_t c0, uint32_t c1, const Pixels16& indices)
{
    // Both end points come first, low byte first, then 32 bits of indices with pixel 0 in the
    // lowest two. A row of indices 0, 1, 2, 3 packs to 0 + 4 + 32 + 192 = 0xE4.
    Bytes b;
    put16(b, c0);
    put16(b, c1);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint32_t>(indices[i]) << (2 * i);
    put32(b, bits);
    return b;
}

// Four bits per pixel with pixel 0 in the lowest, written as two 32-bit halves, low half first.
// With descending(), pixels 0 and 1 hold 15 and 14, so the first byte is 0xEF.
Bytes explicitAlpha(const Pixels16& alphas)
{
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(alphas[i]) << (4 * i);
    Bytes b;
    put32(b, static_cast<uint32_t>(bits));
    put32(b, static_cast<uint32_t>(bits >> 32));
    return b;
}

// Sixteen 3-bit indices fill 48 bits, the six bytes after the two end points. They are gathered in
// one 64-bit value because some cross a byte boundary: pixel 2 takes bits 6 to 8.
Bytes interpolatedAlpha(int a0, int a1, const Pixels16& indices)
{
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(indices[i]) << (3 * i);
    Bytes b = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    for (int i = 0; i < 6; ++i)
        b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return b;
}

// With n = 4 the index equals the column. With n = 8 the values run over two rows, so pixel 15
// gets 7.
Pixels16 cycle(int n)
{
    Pixels16 p{};
    for (int i = 0; i < 16; ++i)
        p[i] = i % n;
    return p;
}

Pixels16 descending()
{
    Pixels16 p{};
    for (int i = 0; i < 16; ++i)
        p[i] = 15 - i;
    return p;
}

Pixels16 all(int v)
{
    Pixels16 p{};
    p.fill(v);
    return p;
}

enum class Codec
{
    S3TC,
    ATC
};

// Lets one table drive both codecs. Modes 1, 3 and 5 select colour only, explicit alpha and
// interpolated alpha in either one. The cast does not check the number, which lets the refusal
// test pass in mode 2, and length is separate from data so that a test can claim fewer bytes than
// it holds.
bool decodeLevel(Codec codec, int mode, const Bytes& data, uint32_t* out, int w, int h, size_t length)
{
    if (codec == Codec::S3TC)
        return s3tc_decode(data.data(), out, w, h, static_cast<S3TCDecodeFlag>(mode), length);
    return atitc_decode(data.data(), out, w, h, static_cast<ATITCDecodeFlag>(mode), length);
}

} // namespace

// ---- S3TC and ATC blocks ------------------------------------------------------------------------

TEST(TextureDecodersTest, BlockVectors)
{
    // S3TC red and blue widen by a plain shift, 31 to 248, while green repeats its top bits, 32 to
    // 130. The expected blends match 21/64 in place of a third: 2 x 248 x 21 / 64 gives 162, 248 x
    // 21 / 64 gives 81, and two equal ends of 248 give 244, not 248. Interpolated alphas divide by
    // 7 or 5 and drop the fraction: 6 x 255 / 7 = 218, and (4 x 10 + 213) / 5 = 50.
    struct Case
    {
        const char* name;
        Codec codec;
        int mode;
        Bytes block;
        std::vector<std::pair<int, uint32_t>> expected; // pixel index, colour
    };
    const uint32_t clear = 0;
    // In ATC, bit 15 of colour 0 selects the method. Its green overlaps blue at bit 4, so 0x0010
    // gives green 4 and blue 128. Method 1 subtracts a quarter of colour 1: 128 - 64 / 4 = 112
    // and, for green, 134 - 65 / 4 = 118. A negative result must stop at 0 instead of borrowing
    // from the next channel.
    const Case cases[] = {
        {"DXT1 four colours when colour 0 > colour 1",
         Codec::S3TC,
         1,
         colourBlock(0xF800, 0x001F, cycle(4)),
         {{0, rgba(248, 0, 0, 255)},
          {1, rgba(0, 0, 248, 255)},
          {2, rgba(162, 0, 81, 255)},
          {3, rgba(81, 0, 162, 255)},
          {15, rgba(81, 0, 162, 255)}}},
        {"DXT1 green repeats its top bits, red and blue do not",
         Codec::S3TC,
         1,
         colourBlock(0xFFFF, 0x0400, cycle(4)),
         {{0, rgba(248, 255, 248, 255)},
          {1, rgba(0, 130, 0, 255)},
          {2, rgba(162, 210, 162, 255)},
          {3, rgba(81, 168, 81, 255)}}},
        {"DXT1 three colours and transparent black when colour 0 < colour 1",
         Codec::S3TC,
         1,
         colourBlock(0x001F, 0xF800, cycle(4)),
         {{0, rgba(0, 0, 248, 255)}, {1, rgba(248, 0, 0, 255)}, {2, rgba(124, 0, 124, 255)}, {3, clear}}},
        {"DXT1 equal colours count as three-colour mode",
         Codec::S3TC,
         1,
         colourBlock(0x07E0, 0x07E0, cycle(4)),
         {{0, rgba(0, 255, 0, 255)}, {2, rgba(0, 255, 0, 255)}, {3, clear}, {7, clear}}},
        {"DXT3 explicit alpha x 17, four colours even when colour 0 < colour 1",
         Codec::S3TC,
         3,
         explicitAlpha(descending()) + colourBlock(0x001F, 0xF800, cycle(4)),
         {{0, rgba(0, 0, 248, 255)},
          {1, rgba(248, 0, 0, 238)},
          {2, rgba(81, 0, 162, 221)},
          {3, rgba(162, 0, 81, 204)},
          {15, rgba(162, 0, 81, 0)}}},
        {"DXT3 end points of red 248 interpolate to 244",
         Codec::S3TC,
         3,
         explicitAlpha(all(15)) + colourBlock(0xF800, 0xF800, cycle(4)),
         {{0, rgba(248, 0, 0, 255)}, {2, rgba(244, 0, 0, 255)}, {3, rgba(244, 0, 0, 255)}}},
        {"DXT5 eight alphas when alpha 0 >= alpha 1",
         Codec::S3TC,
         5,
         interpolatedAlpha(255, 0, cycle(8)) + colourBlock(0x001F, 0x001F, all(0)),
         {{0, rgba(0, 0, 248, 255)},
          {1, rgba(0, 0, 248, 0)},
          {2, rgba(0, 0, 248, 218)},
          {3, rgba(0, 0, 248, 182)},
          {4, rgba(0, 0, 248, 145)},
          {5, rgba(0, 0, 248, 109)},
          {6, rgba(0, 0, 248, 72)},
          {7, rgba(0, 0, 248, 36)},
          {15, rgba(0, 0, 248, 36)}}},
        {"DXT5 six alphas with 0 and 255 when alpha 0 < alpha 1",
         Codec::S3TC,
         5,
         interpolatedAlpha(10, 213, cycle(8)) + colourBlock(0xF800, 0xF800, all(2)),
         {{0, rgba(244, 0, 0, 10)},
          {1, rgba(244, 0, 0, 213)},
          {2, rgba(244, 0, 0, 50)},
          {3, rgba(244, 0, 0, 91)},
          {4, rgba(244, 0, 0, 131)},
          {5, rgba(244, 0, 0, 172)},
          {6, rgba(244, 0, 0, 0)},
          {7, rgba(244, 0, 0, 255)}}},
        {"ATC RGB method 0: colour 0, two blends, colour 1",
         Codec::ATC,
         1,
         colourBlock(0x7C00, 0x001F, cycle(4)),
         {{0, rgba(248, 0, 0, 255)},
          {1, rgba(162, 0, 81, 255)},
          {2, rgba(81, 0, 162, 255)},
          {3, rgba(0, 0, 248, 255)}}},
        {"ATC colour 0 green from bits 4-9",
         Codec::ATC,
         1,
         colourBlock(0x0010, 0x0000, cycle(4)),
         {{0, rgba(0, 4, 128, 255)}, {3, rgba(0, 0, 0, 255)}}},
        {"ATC RGB method 1: transparent black, colour 0 - colour 1 / 4, colour 0, colour 1",
         Codec::ATC,
         1,
         colourBlock(0xC210, 0x4208, cycle(4)),
         {{0, clear}, {1, rgba(112, 118, 112, 255)}, {2, rgba(128, 134, 128, 255)}, {3, rgba(64, 65, 64, 255)}}},
        {"ATC method 1 difference stops at zero per channel",
         Codec::ATC,
         1,
         colourBlock(0x8000, 0xFFFF, cycle(4)),
         {{1, rgba(0, 0, 0, 255)}, {2, rgba(0, 0, 0, 255)}, {3, rgba(248, 255, 248, 255)}}},
        {"ATC explicit alpha over method 1, black index takes the alpha",
         Codec::ATC,
         3,
         explicitAlpha(descending()) + colourBlock(0xC210, 0x4208, cycle(4)),
         {{0, rgba(0, 0, 0, 255)},
          {1, rgba(112, 118, 112, 238)},
          {2, rgba(128, 134, 128, 221)},
          {3, rgba(64, 65, 64, 204)},
          {12, rgba(0, 0, 0, 51)}}},
        {"ATC interpolated alpha over method 0",
         Codec::ATC,
         5,
         interpolatedAlpha(255, 0, cycle(8)) + colourBlock(0x7C00, 0x001F, cycle(4)),
         {{0, rgba(248, 0, 0, 255)},
          {1, rgba(162, 0, 81, 0)},
          {2, rgba(81, 0, 162, 218)},
          {3, rgba(0, 0, 248, 182)},
          {7, rgba(0, 0, 248, 36)}}},
        {"ATC interpolated alpha, six-value mode",
         Codec::ATC,
         5,
         interpolatedAlpha(10, 213, cycle(8)) + colourBlock(0x7C00, 0x001F, all(3)),
         {{2, rgba(0, 0, 248, 50)}, {4, rgba(0, 0, 248, 131)}, {6, rgba(0, 0, 248, 0)}, {7, rgba(0, 0, 248, 255)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out(16, 0);
        ASSERT_TRUE(decodeLevel(c.codec, c.mode, c.block, out.data(), 4, 4, c.block.size()));
        for (const auto& e : c.expected)
            EXPECT_EQ(show(out[e.first]), show(e.second)) << "pixel " << e.first;
    }
}

// Reads the result as bytes instead of packed numbers, so it fixes the memory order that callers
// rely on. Pixel 0 is red and pixel 1 green; the indices not given default to 0.
TEST(TextureDecodersTest, BytesInMemoryAreRgba)
{
    const Bytes block = colourBlock(0xF800, 0x07E0, Pixels16{0, 1});
    std::vector<uint32_t> out(16, 0);
    ASSERT_TRUE(s3tc_decode(block.data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1, block.size()));
    uint8_t bytes[8];
    std::memcpy(bytes, out.data(), sizeof bytes);
    const uint8_t expected[8] = {248, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}

TEST(TextureDecodersTest, BlockDecoderHonoursStride)
{
    // The stride counts pixels, not bytes. The block goes into columns 1 to 4 of a buffer 6 wide,
    // so columns 0 and 5 must keep their marker in each row. A second decode with stride 4
    // supplies the expected colours.
    const Bytes block = colourBlock(0xF800, 0x001F, cycle(4));
    std::vector<uint32_t> out(6 * 4, 0xDEADBEEF);
    atitc_decode_block(block.data(), out.data() + 1, 6, ATITCDecodeFlag::ATC_RGB);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(out[y * 6], 0xDEADBEEFu);
        EXPECT_EQ(out[y * 6 + 5], 0xDEADBEEFu);
    }
    std::vector<uint32_t> packed(16, 0);
    atitc_decode_block(block.data(), packed.data(), 4, ATITCDecodeFlag::ATC_RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[y * 6 + 1 + x], packed[y * 4 + x]);
}

// ---- S3TC and ATC levels ------------------------------------------------------------------------

TEST(TextureDecodersTest, LevelSizes)
{
    // Four solid blocks, stored row by row. Colour 0 keeps bit 15 clear (ATC method 0) and beats
    // colour 1 = 0 (S3TC four-colour mode), so index 0 shows colour 0 in both codecs.
    const uint32_t solid[4] = {0x7800, 0x07E0, 0x001F, 0x7FFF};
    Bytes data;
    for (uint32_t c : solid)
        data = data + colourBlock(c, 0, all(0));
    // The same words read differently in each codec because ATC colour 0 has red in bits 10 to 14.
    // For 0x7800 the S3TC red is 15, widened to 120, while the ATC red is 30, widened to 240.
    const uint32_t s3tcColours[4] = {rgba(120, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 248, 255),
                                     rgba(120, 255, 248, 255)};
    const uint32_t atcColours[4] = {rgba(240, 0, 0, 255), rgba(8, 251, 0, 255), rgba(0, 4, 248, 255),
                                    rgba(248, 255, 248, 255)};
    struct Case
    {
        const char* name;
        int w, h;
        std::vector<std::pair<std::pair<int, int>, int>> expected; // (x, y), block
    };
    const Case cases[] = {
        {"8 x 8: blocks left to right, then top to bottom",
         8,
         8,
         {{{0, 0}, 0}, {{7, 0}, 1}, {{3, 3}, 0}, {{4, 3}, 1}, {{0, 4}, 2}, {{3, 7}, 2}, {{7, 7}, 3}}},
        {"6 x 5: rows of two blocks, edge blocks cut at the level's edge",
         6,
         5,
         {{{3, 3}, 0}, {{4, 0}, 1}, {{5, 3}, 1}, {{0, 4}, 2}, {{5, 4}, 3}}},
        {"8 x 4: one row of two blocks", 8, 4, {{{0, 0}, 0}, {{7, 3}, 1}}},
    };
    for (Codec codec : {Codec::S3TC, Codec::ATC}) {
        const uint32_t* colours = codec == Codec::S3TC ? s3tcColours : atcColours;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(codec == Codec::S3TC ? "S3TC " : "ATC ") + c.name);
            const size_t n = static_cast<size_t>(c.w * c.h);
            // Four spare pixels follow the level. A decoder that wrote whole 4 x 4 blocks for 6 x
            // 5 would run into them or spoil neighbouring rows. The 8 x 4 case passes more data
            // than it needs, which must be accepted.
            std::vector<uint32_t> out(n + 4, 0);
            ASSERT_TRUE(decodeLevel(codec, 1, data, out.data(), c.w, c.h, data.size()));
            for (const auto& e : c.expected) {
                const int x = e.first.first;
                const int y = e.first.second;
                EXPECT_EQ(show(out[static_cast<size_t>(y * c.w + x)]), show(colours[e.second])) << x << "," << y;
            }
            for (size_t i = n; i < out.size(); ++i)
                EXPECT_EQ(out[i], 0u) << "written past the level";
        }
    }
}

// A level with a side under 4 returns true without decoding, although the block holds opaque
// white. Rounded up, 3 x 8 would take two 16-byte blocks; only one is supplied, and the call still
// succeeds.
TEST(TextureDecodersTest, LevelsBelowOneBlockStayTransparentBlack)
{
    const Bytes data = explicitAlpha(all(15)) + colourBlock(0xFFFF, 0xFFFF, all(0));
    const int sizes[][2] = {{2, 2}, {1, 1}, {4, 2}, {3, 8}};
    for (Codec codec : {Codec::S3TC, Codec::ATC}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]));
            std::vector<uint32_t> out(static_cast<size_t>(s[0] * s[1]), 0);
            EXPECT_TRUE(decodeLevel(codec, 3, data, out.data(), s[0], s[1], data.size()));
            for (uint32_t p : out)
                EXPECT_EQ(p, 0u);
        }
    }
}

// A refusal must come before the first write, so the marker has to survive in all 64 pixels.
// INT_MAX squared does not fit in an int, so the size check cannot rest on a plain int product.
TEST(TextureDecodersTest, LevelRefusesShortDataAndBadArguments)
{
    struct Case
    {
        const char* name;
        int mode;
        int w, h;
        size_t length;
    };
    // 8 x 8 needs 4 blocks: 32 bytes with 8-byte blocks, 64 with 16-byte ones; 6 x 5 also 4 blocks.
    const Case cases[] = {
        {"one byte short of four 8-byte blocks", 1, 8, 8, 31},
        {"one byte short of four 16-byte blocks", 5, 8, 8, 63},
        {"explicit alpha, one block only", 3, 8, 8, 16},
        {"edge blocks count too", 1, 6, 5, 24},
        {"nothing at all", 1, 4, 4, 0},
        {"negative width", 1, -4, 4, 64},
        {"negative height", 5, 4, -8, 64},
        {"unknown mode", 2, 4, 4, 64},
        {"width x height beyond any buffer", 1, INT_MAX, INT_MAX, 64},
    };
    const Bytes data(64, 0xAB);
    for (Codec codec : {Codec::S3TC, Codec::ATC}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<uint32_t> out(64, 0x12345678);
            EXPECT_FALSE(decodeLevel(codec, c.mode, data, out.data(), c.w, c.h, c.length));
            for (uint32_t p : out)
                ASSERT_EQ(p, 0x12345678u);
        }
        // The exact length is enough.
        std::vector<uint32_t> out(64, 0);
        EXPECT_TRUE(decodeLevel(codec, 1, data, out.data(), 8, 8, 32));
        EXPECT_TRUE(decodeLevel(codec, 5, data, out.data(), 8, 8, 64));
    }
}

// ---- ETC1 ----------------------------------------------------------------------------------------

namespace {

// Index value v of pixel (x, y) is indices[y * 4 + x].
void putEtcIndices(Bytes& b, const Pixels16& indices)
{
    // Bits run down the columns, so pixel (x, y) owns bit x * 4 + y. The low bit of its value goes
    // there and the high bit 16 places above: value 3 at (1, 0) sets bits 4 and 20.
    uint32_t bits = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t v = static_cast<uint32_t>(indices[y * 4 + x]);
            const int bit = x * 4 + y;
            bits |= ((v >> 1) << (bit + 16)) | ((v & 1) << bit);
        }
    }
    // ETC1 words are big-endian, unlike the S3TC and ATC blocks above, so the top byte goes first.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(bits >> shift));
}

// Each colour byte holds a 4-bit channel of both halves: 8 and 1 give 0x81. The decoder widens by
// repeating the nibble, so 8 becomes 136. Bit 1 of the fourth byte stays clear, which marks this
// mode; bit 0 is the flip.
Bytes etcIndividual(const int c1[3], const int c2[3], int table1, int table2, bool flip, const Pixels16& indices)
{
    Bytes b;
    for (int ch = 0; ch < 3; ++ch)
        b.push_back(static_cast<uint8_t>((c1[ch] << 4) | c2[ch]));
    b.push_back(static_cast<uint8_t>((table1 << 5) | (table2 << 2) | (flip ? 1 : 0)));
    putEtcIndices(b, indices);
    return b;
}

// The second colour is a signed 3-bit step from the first, so the mask turns -4 into binary 100.
// Base plus step must stay within 0 to 31. For example, 16 + 3 = 19 widens to 152 + 4 = 156.
// Setting bit 1 of the fourth byte selects this mode.
Bytes etcDifferential(const int c1[3], const int delta[3], int table1, int table2, bool flip, const Pixels16& indices)
{
    Bytes b;
    for (int ch = 0; ch < 3; ++ch)
        b.push_back(static_cast<uint8_t>((c1[ch] << 3) | (delta[ch] & 0x7)));
    b.push_back(static_cast<uint8_t>((table1 << 5) | (table2 << 2) | 0x2 | (flip ? 1 : 0)));
    putEtcIndices(b, indices);
    return b;
}

// Takes (pixel, value) pairs; pixels not listed keep value 0, which adds the small modifier.
Pixels16 etcIndices(std::initializer_list<std::pair<int, int>> pixelValue)
{
    Pixels16 p{};
    for (const auto& pv : pixelValue)
        p[pv.first] = pv.second;
    return p;
}

// The offset counts bytes, so callers multiply by the pixel size and add the row stride
// themselves.
std::string rgbAt(const std::vector<uint8_t>& out, size_t offset)
{
    return std::to_string(out[offset]) + "," + std::to_string(out[offset + 1]) + "," + std::to_string(out[offset + 2]);
}

} // namespace

// Values 0 to 3 mean plus small, plus large, minus small and minus large, and the result is
// clamped per channel. With codeword 7 (47 and 183), pixel 15 turns 17, 255, 0 into 0, 72, 0. The
// flip changes which half a pixel belongs to: pixel 3 uses colour 2 when the halves are side by
// side, but colour 1 when they are stacked.
TEST(TextureDecodersTest, Etc1Blocks)
{
    const int colour1[3] = {8, 4, 2};  // 136, 68, 34
    const int colour2[3] = {1, 15, 0}; // 17, 255, 0
    const int base5[3] = {16, 31, 0};  // 132, 255, 0
    const int delta[3] = {3, -4, 1};   // 19, 27, 1: 156, 222, 8
    // Pixel indices are numbered y * 4 + x here.
    const Pixels16 indices = etcIndices({{0, 0}, {1, 1}, {4, 2}, {5, 3}, {13, 0}, {2, 0}, {3, 1}, {15, 3}, {6, 2}});
    struct Case
    {
        const char* name;
        Bytes block;
        std::vector<std::pair<int, std::string>> expected;
    };
    const Case cases[] = {
        {"individual, halves side by side",
         etcIndividual(colour1, colour2, 0, 7, false, indices),
         {{0, "138,70,36"},
          {1, "144,76,42"},
          {4, "134,66,32"},
          {5, "128,60,26"},
          {13, "138,70,36"},
          {2, "64,255,47"},
          {3, "200,255,183"},
          {15, "0,72,0"}}},
        {"individual, halves one above the other",
         etcIndividual(colour1, colour2, 0, 7, true, indices),
         {{3, "144,76,42"}, {6, "134,66,32"}, {13, "64,255,47"}, {15, "0,72,0"}, {10, "64,255,47"}}},
        {"differential, halves side by side",
         etcDifferential(base5, delta, 3, 5, false, indices),
         {{0, "145,255,13"},
          {4, "119,242,0"},
          {6, "132,198,0"},
          {2, "180,246,32"},
          {3, "236,255,88"},
          {15, "76,142,0"}}},
        {"differential, halves one above the other",
         etcDifferential(base5, delta, 3, 5, true, indices),
         {{3, "174,255,42"}, {13, "180,246,32"}, {15, "76,142,0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(48, 0);
        ASSERT_EQ(0, etc1_decode_image(c.block.data(), out.data(), 4, 4, 3, 12, c.block.size()));
        for (const auto& e : c.expected)
            EXPECT_EQ(rgbAt(out, static_cast<size_t>(e.first) * 3), e.second) << "pixel " << e.first;
    }
}

// Goes through each codeword with both halves set to the same grey, so only the modifier differs.
// Codeword 7 needs the clamp at both ends: 136 + 183 = 319 becomes 255 and 136 - 183 becomes 0.
// Checking red is enough for the table, as the three channels start equal.
TEST(TextureDecodersTest, Etc1TableCodewords)
{
    const int modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    const int grey[3] = {8, 8, 8}; // 136
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    for (int table = 0; table < 8; ++table) {
        SCOPED_TRACE("codeword " + std::to_string(table));
        // Both halves use the codeword; row 0 takes index values 0 to 3, row 3 the same from the right half.
        const Pixels16 indices = etcIndices({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        const Bytes block = etcIndividual(grey, grey, table, table, false, indices);
        std::vector<uint8_t> out(48, 0);
        ASSERT_EQ(0, etc1_decode_image(block.data(), out.data(), 4, 4, 3, 12, block.size()));
        const int small = modifiers[table][0];
        const int large = modifiers[table][1];
        const int expected[4] = {clamp(136 + small), clamp(136 + large), clamp(136 - small), clamp(136 - large)};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[static_cast<size_t>(x) * 3], expected[x]) << "index value " << x;
    }
}

// Two-byte pixels are stored low byte first, so 0x8A24 appears as 0x24, 0x8A. Offset 4 is pixel 2,
// the first of the right half.
TEST(TextureDecodersTest, Etc1Rgb565AndOddSizes)
{
    const int colour1[3] = {8, 4, 2};
    const int colour2[3] = {1, 15, 0};
    const Bytes block = etcIndividual(colour1, colour2, 0, 7, false, etcIndices({}));
    // 138,70,36 -> 17, 17, 4 -> 0x8A24; 17+47=64, 255, 47 -> 8, 63, 5 -> 0x47E5.
    std::vector<uint8_t> out(32, 0);
    ASSERT_EQ(0, etc1_decode_image(block.data(), out.data(), 4, 4, 2, 8, block.size()));
    EXPECT_EQ(out[0], 0x24);
    EXPECT_EQ(out[1], 0x8A);
    EXPECT_EQ(out[4], 0xE5);
    EXPECT_EQ(out[5], 0x47);

    // 5 x 3 is stored as 8 x 4: two blocks. Only the 5 x 3 pixels are written, rows 16 bytes apart.
    const int dark[3] = {1, 1, 1};    // 17 + 2
    const int bright[3] = {15, 0, 8}; // 255, 0 + 2, 136 + 2
    const Bytes data = etcIndividual(dark, dark, 0, 0, false, etcIndices({})) +
                       etcIndividual(bright, bright, 0, 0, false, etcIndices({}));
    // A row of five 3-byte pixels uses 15 of its 16 bytes, so byte 15 shows whether the decoder
    // wrote into the padding. Pixel 4 comes from the second block, of which one column is visible.
    std::vector<uint8_t> image(3 * 16, 0xEE);
    ASSERT_EQ(0, etc1_decode_image(data.data(), image.data(), 5, 3, 3, 16, data.size()));
    EXPECT_EQ(rgbAt(image, 0), "19,19,19");
    EXPECT_EQ(rgbAt(image, 3 * 3), "19,19,19");
    EXPECT_EQ(rgbAt(image, 4 * 3), "255,2,138");
    EXPECT_EQ(rgbAt(image, 2 * 16 + 4 * 3), "255,2,138");
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(image[row * 16 + 15], 0xEE) << "row padding " << row;
}

// The function returns 0 on success and -1 on refusal, not a bool. 0xFFFFFFFD rounded up to a
// multiple of 4 wraps to 0 in 32 bits, and 0xFFFFFFFF does the same, so a naive size check would
// conclude that no data is needed. The pixel size cases pass a stride that is long enough, leaving
// the pixel size as the only reason to refuse.
TEST(TextureDecodersTest, Etc1Refusals)
{
    struct Case
    {
        const char* name;
        unsigned w, h, pixelSize, stride;
        size_t length;
    };
    const Case cases[] = {
        {"pixel size 4", 4, 4, 4, 16, 8},
        {"pixel size 1", 4, 4, 1, 16, 8},
        {"stride shorter than a row", 4, 4, 3, 11, 8},
        {"one byte short", 4, 4, 3, 12, 7},
        {"5 x 5 needs four blocks", 5, 5, 3, 15, 24},
        {"width that wraps when rounded up", 0xFFFFFFFDu, 1, 2, 0xFFFFFFFFu, 64},
        {"height beyond the data", 4, 0xFFFFFFFFu, 3, 12, 64},
    };
    const Bytes data(64, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(256, 0xEE);
        EXPECT_EQ(-1, etc1_decode_image(data.data(), out.data(), c.w, c.h, c.pixelSize, c.stride, c.length));
        for (uint8_t b : out)
            ASSERT_EQ(b, 0xEE);
    }
    std::vector<uint8_t> out(4, 0xEE);
    EXPECT_EQ(0, etc1_decode_image(data.data(), out.data(), 0, 0, 3, 0, 0)) << "an empty image needs no data";
}

// A valid header has an encoded size equal to the real size rounded up to a multiple of 4: 5 needs
// 8, so both 4 and 6 fail. After the six magic bytes come five 16-bit fields, high byte first; 300
// is 0x012C and would show swapped bytes. The width and height readers do not depend on validity
// and must return the stored fields for bad headers too.
TEST(TextureDecodersTest, PkmHeader)
{
    struct Case
    {
        const char* name;
        const char* magic;
        unsigned format, encodedWidth, encodedHeight, width, height;
        bool valid;
    };
    const Case cases[] = {
        {"rounded up to blocks", "PKM 10", 0, 8, 4, 5, 3, true},
        {"whole blocks", "PKM 10", 0, 8, 8, 8, 8, true},
        {"big-endian fields", "PKM 10", 0, 300, 260, 300, 258, true},
        {"encoded width 4 above the width", "PKM 10", 0, 12, 4, 8, 4, false},
        {"encoded width below the width", "PKM 10", 0, 4, 4, 5, 4, false},
        {"encoded width not a multiple of 4", "PKM 10", 0, 6, 4, 5, 4, false},
        {"encoded height 4 above the height", "PKM 10", 0, 8, 8, 8, 4, false},
        {"format other than 0", "PKM 10", 1, 8, 8, 8, 8, false},
        {"another version", "PKM 20", 0, 8, 8, 8, 8, false},
        {"another magic", "KTX 10", 0, 8, 8, 8, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t header[16];
        std::memcpy(header, c.magic, 6);
        const unsigned fields[5] = {c.format, c.encodedWidth, c.encodedHeight, c.width, c.height};
        for (int i = 0; i < 5; ++i) {
            header[6 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
            header[7 + 2 * i] = static_cast<uint8_t>(fields[i]);
        }
        EXPECT_EQ(etc1_pkm_is_valid(header), c.valid);
        EXPECT_EQ(etc1_pkm_get_width(header), c.width);
        EXPECT_EQ(etc1_pkm_get_height(header), c.height);
    }
}

// ---- PVRTC ---------------------------------------------------------------------------------------

namespace {

// Bit 15 marks the colour as opaque. Colour A has one bit of blue less than colour B, because bit
// 0 of the combined word is the mode flag and must be left free here.
uint32_t opaqueA(uint32_t r5, uint32_t g5, uint32_t b4)
{
    return 0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1);
}

uint32_t opaqueB(uint32_t r5, uint32_t g5, uint32_t b5)
{
    return 0x8000 | (r5 << 10) | (g5 << 5) | b5;
}

// With bit 15 clear, three bits of alpha take the place of some colour precision. Blue again loses
// its lowest bit to the mode flag, leaving three bits against the four of colour B.
uint32_t translucentA(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b3)
{
    return (a3 << 12) | (r4 << 8) | (g4 << 4) | (b3 << 1);
}

uint32_t translucentB(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b4)
{
    return (a3 << 12) | (r4 << 8) | (g4 << 4) | b4;
}

// Colour A takes the low half and B the high half. The mode bit changes how the modulation is
// read: punch-through at 4 bpp, interpolated checkerboard at 2 bpp.
uint32_t colourWord(uint32_t a, uint32_t b, bool modeBit)
{
    return (b << 16) | a | (modeBit ? 1u : 0u);
}

// Kept in stored order: the modulation word comes before the colour word.
struct PvrBlock
{
    uint32_t modulation;
    uint32_t colour;
};

// Blocks in stored (twiddled) order.
Bytes pvrData(const std::vector<PvrBlock>& blocks)
{
    Bytes b;
    for (const PvrBlock& block : blocks) {
        put32(b, block.modulation);
        put32(b, block.colour);
    }
    return b;
}

// The memcpy reads four bytes as one number without relying on the alignment of the byte buffer.
uint32_t pixelAt(const std::vector<uint8_t>& image, int w, int x, int y)
{
    uint32_t c;
    std::memcpy(&c, &image[static_cast<size_t>(y * w + x) * 4], 4);
    return c;
}

} // namespace

TEST(TextureDecodersTest, PvrtcUniformBlocks)
{
    // Every block the same: the blend between blocks is constant, so each pixel shows its
    // modulation of the two colours alone.
    const uint32_t red = rgba(255, 0, 0, 255);
    const uint32_t green = rgba(0, 255, 0, 255);
    const uint32_t blue = rgba(0, 0, 255, 255);
    const uint32_t redGreen = colourWord(opaqueA(31, 0, 0), opaqueB(0, 31, 0), false);
    const uint32_t redBlue = colourWord(opaqueA(31, 0, 0), opaqueB(0, 0, 31), false);
    // With this flag, a 2 bpp block stores 2-bit values only for pixels where x + y is even, and
    // the others are averaged from neighbours. In the four-neighbour case a missing pixel sees two
    // values of 3 (all blue) and two of 0 (all red), so it comes out half and half at 127.
    const uint32_t redBlueInterpolated = colourWord(opaqueA(31, 0, 0), opaqueB(0, 0, 31), true);
    struct Case
    {
        const char* name;
        bool twoBit;
        int w, h, blocks;
        PvrBlock block;
        std::function<uint32_t(int x, int y)> expected;
    };
    // In 0xE4 the four 2-bit values are 0, 1, 2, 3 from the lowest bits up, so the weight changes
    // by column: 255 x 5/8 = 159 and 255 x 3/8 = 95. In 0xC0 only column 3 shows colour B. Narrow
    // channels widen by repeating their top bits: a 4-bit blue of 9 becomes 19 in five bits, then
    // 156, while the 5-bit 9 of colour B becomes 74. Three-bit alpha 5 becomes 10, then 170.
    const Case cases[] = {
        {"4 bpp weights 0, 3/8, 5/8, 1 by column",
         false,
         8,
         8,
         4,
         {0xE4E4E4E4, redGreen},
         [&](int x, int) {
             const uint32_t row[4] = {red, rgba(159, 95, 0, 255), rgba(95, 159, 0, 255), green};
             return row[x % 4];
         }},
        {"4 bpp punch-through: half and half, index 2 without alpha",
         false,
         8,
         8,
         4,
         {0xE4E4E4E4, colourWord(opaqueA(31, 0, 0), opaqueB(0, 31, 0), true)},
         [&](int x, int) {
             const uint32_t row[4] = {red, rgba(127, 127, 0, 255), rgba(127, 127, 0, 0), green};
             return row[x % 4];
         }},
        {"4 bpp translucent colours widen to 8 bits",
         false,
         8,
         8,
         4,
         {0xC0C0C0C0, colourWord(translucentA(5, 15, 8, 5), translucentB(3, 0, 1, 15), false)},
         [&](int x, int) { return x % 4 == 3 ? rgba(0, 16, 255, 102) : rgba(255, 140, 181, 170); }},
        {"4 bpp opaque colour A has 4 bits of blue",
         false,
         8,
         8,
         4,
         {0xC0C0C0C0, colourWord(opaqueA(0, 0, 9), opaqueB(0, 0, 9), false)},
         [&](int x, int) { return x % 4 == 3 ? rgba(0, 0, 74, 255) : rgba(0, 0, 156, 255); }},
        {"4 bpp 4 x 4 is decoded from 2 x 2 blocks",
         false,
         4,
         4,
         4,
         {0xE4E4E4E4, redGreen},
         [&](int x, int) {
             return x == 0 ? red : (x == 3 ? green : (x == 1 ? rgba(159, 95, 0, 255) : rgba(95, 159, 0, 255)));
         }},
        {"2 bpp one bit per pixel",
         true,
         16,
         8,
         4,
         {0xAAAAAAAA, redBlue},
         [&](int x, int) { return x % 2 ? blue : red; }},
        {"2 bpp 1 x 1 is decoded from 2 x 2 blocks",
         true,
         1,
         1,
         4,
         {0xAAAAAAAA, redBlue},
         [&](int, int) { return red; }},
        // Stored checkerboard values: 3 on even rows, 0 on odd rows. The first value is written as
        // 2 but its low bit is the fill flag, so it reads as 3.
        {"2 bpp checkerboard filled from four neighbours",
         true,
         16,
         8,
         4,
         {0x00FF00FE, redBlueInterpolated},
         [&](int x, int y) { return (x + y) % 2 ? rgba(127, 0, 127, 255) : (y % 2 ? red : blue); }},
        // Flag bit 0 set, bit 20 clear: horizontal neighbours; the value at (4, 2) is written as 2
        // and reads as 3.
        {"2 bpp checkerboard filled from left and right",
         true,
         16,
         8,
         4,
         {0x00EF00FF, redBlueInterpolated},
         [&](int, int y) { return y % 2 ? red : blue; }},
        {"2 bpp checkerboard filled from above and below",
         true,
         16,
         8,
         4,
         {0x00FF00FF, redBlueInterpolated},
         [&](int x, int) { return x % 2 ? red : blue; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = pvrData(std::vector<PvrBlock>(static_cast<size_t>(c.blocks), c.block));
        std::vector<uint8_t> image(static_cast<size_t>(c.w * c.h) * 4, 0xEE);
        ASSERT_TRUE(PVRTDecompressPVRTC(data.data(), c.w, c.h, image.data(), c.twoBit, data.size()));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(show(pixelAt(image, c.w, x, y)), show(c.expected(x, y))) << x << "," << y;
    }
}

TEST(TextureDecodersTest, PvrtcBlendsBlocksInTwiddledOrder)
{
    // Modulation 0 picks colour A everywhere, so only the blend between blocks remains. One white
    // block among black ones then shows both where it was placed and how far its weight reaches.
    const uint32_t black = colourWord(opaqueA(0, 0, 0), opaqueB(0, 0, 0), false);
    const uint32_t white = colourWord(opaqueA(31, 31, 15), opaqueB(0, 0, 0), false);
    auto grey = [](uint32_t v) { return rgba(v, v, v, 255); };
    struct Case
    {
        const char* name;
        int w, h;
        size_t whiteAt; // stored position of the one white block
        std::vector<std::pair<std::pair<int, int>, uint32_t>> expected;
    };
    // Colours sit at block centres, 4 pixels apart, and blend linearly in x and y. Pixel (3, 6) is
    // one step from the white centre, so 3/4 of 255 gives 191. Pixel (5, 5) is three steps across
    // and one up: 1/4 x 3/4 = 3/16 gives 47. Row 0 lies halfway between the centre at 2 and the
    // one wrapped round from 6, hence 127 at (2, 0) and half of that again at (0, 0).
    const Case cases[] = {
        // Stored position 1 is block (0, 1), centred on pixel (2, 6).
        {"2 x 2 blocks, wrapping at the edges",
         8,
         8,
         1,
         {{{2, 6}, grey(255)},
          {{6, 2}, grey(0)},
          {{3, 6}, grey(191)},
          {{2, 0}, grey(127)},
          {{0, 0}, grey(63)},
          {{5, 5}, grey(47)}}},
        // 4 x 2 blocks: past the shorter side the x bits go on top, so position 4 is block (2, 0).
        {"4 x 2 blocks", 16, 8, 4, {{{10, 2}, grey(255)}, {{2, 6}, grey(0)}, {{6, 2}, grey(0)}, {{10, 6}, grey(0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The product is worked out from left to right, w / 4 * h / 4, which gives 4 blocks for 8
        // x 8 and 8 for 16 x 8.
        std::vector<PvrBlock> blocks(static_cast<size_t>(c.w / 4 * c.h / 4), PvrBlock{0, black});
        blocks[c.whiteAt].colour = white;
        const Bytes data = pvrData(blocks);
        std::vector<uint8_t> image(static_cast<size_t>(c.w * c.h) * 4, 0);
        ASSERT_TRUE(PVRTDecompressPVRTC(data.data(), c.w, c.h, image.data(), false, data.size()));
        for (const auto& e : c.expected) {
            const int x = e.first.first;
            const int y = e.first.second;
            EXPECT_EQ(show(pixelAt(image, c.w, x, y)), show(e.second)) << x << "," << y;
        }
    }
}

// Two kinds of failure behave differently. When the size is valid but the data is short, the image
// is cleared to zero; when the size itself is invalid, the buffer is left alone. The 2 x 2 level
// needs the full four blocks of 32 bytes, so 24 is short. 12 x 8 is three blocks wide, which the
// twiddled order cannot address.
TEST(TextureDecodersTest, PvrtcRefusals)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool twoBit;
        size_t length;
        bool cleared; // a valid size is cleared, an invalid one left alone
    };
    const Case cases[] = {
        {"4 bpp one byte short", 8, 8, false, 31, true},
        {"2 bpp one byte short", 16, 8, true, 31, true},
        {"small levels still need 2 x 2 blocks", 2, 2, false, 24, true},
        {"block count not a power of two", 12, 8, false, 256, false},
        {"width beyond the blocks", 10, 8, false, 256, false},
        {"zero width", 0, 8, false, 256, false},
        {"negative height", 8, -8, true, 256, false},
    };
    const Bytes data(256, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image(1024, 0xEE);
        EXPECT_FALSE(PVRTDecompressPVRTC(data.data(), c.w, c.h, image.data(), c.twoBit, c.length));
        // Guards the product against zero and negative sizes. Bytes beyond the image must keep
        // 0xEE even when the image is cleared: for 2 x 2 only the first 16 become zero.
        const size_t used = c.w > 0 && c.h > 0 ? static_cast<size_t>(c.w * c.h) * 4 : 0;
        for (size_t i = 0; i < image.size(); ++i)
            ASSERT_EQ(image[i], (c.cleared && i < used) ? 0 : 0xEE) << "byte " << i;
    }
}
