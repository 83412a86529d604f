/*
 * Builds small TGA images in memory, loads them with tgaLoadBuffer and checks the status and the
 * decoded bytes. Each image starts as an 18-byte header to which pixel data, packets or skipped
 * sections are appended, and an owning wrapper frees the loaded record. Bad content still gives a
 * record, with an error status, while null input or a missing file gives no record at all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TGAlib.h"

using namespace kite;

namespace {

// Multi-byte fields are little-endian: a width of 300 is stored as 0x2C, 0x01. Types used below
// are 1 indexed, 2 true colour, 3 grey, and 9 and 10 the run-length forms of 1 and 2. Fields not
// passed in stay 0, so there is no colour map by default.
std::vector<unsigned char> header(unsigned char type, int width, int height, unsigned char depth,
                                  unsigned char descriptor = 0, unsigned char idLength = 0)
{
    std::vector<unsigned char> h(18, 0);
    h[0] = idLength;
    h[2] = type;
    h[12] = static_cast<unsigned char>(width & 0xFF);
    h[13] = static_cast<unsigned char>((width >> 8) & 0xFF);
    h[14] = static_cast<unsigned char>(height & 0xFF);
    h[15] = static_cast<unsigned char>((height >> 8) & 0xFF);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

std::vector<unsigned char> withPixels(std::vector<unsigned char> bytes, std::initializer_list<unsigned char> pixels)
{
    bytes.insert(bytes.end(), pixels);
    return bytes;
}

// Owns the record and destroys it at the end of the scope, so it must not be copied. Call pixels()
// only after the status was found to be TGA_OK, because it reads imageData without a check.
struct Loaded
{
    explicit Loaded(const std::vector<unsigned char>& bytes)
        : tga(tgaLoadBuffer(bytes.data(), static_cast<long>(bytes.size())))
    {
    }
    ~Loaded() { tgaDestroy(tga); }
    std::vector<unsigned char> pixels() const
    {
        const size_t n = static_cast<size_t>(tga->width) * tga->height * (tga->pixelDepth / 8);
        return std::vector<unsigned char>(tga->imageData, tga->imageData + n);
    }
    tImageTGA* tga;
};

} // namespace

// Statuses separate bad headers from missing data. A width of 0x8000 reads as -32768 in a signed
// 16-bit field and fails as a size, and so does 0x7FFF squared. 4000 x 4000 is an acceptable size,
// so its three bytes fail as a short read instead. No failure may leave pixel data in the record.
TEST(TGAlib, StatusOfHeadersThatCannotBeRead)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int status;
    };
    std::vector<unsigned char> shortHeader = header(2, 1, 1, 24);
    shortHeader.resize(17);
    const Case cases[] = {
        {"17-byte header", shortHeader, TGA_ERROR_MEMORY},
        {"indexed colour", withPixels(header(1, 1, 1, 8), {0}), TGA_ERROR_INDEXED_COLOR},
        {"run-length indexed", withPixels(header(9, 1, 1, 8), {0}), TGA_ERROR_UNSUPPORTED_TYPE},
        {"type 2 one byte short", withPixels(header(2, 2, 1, 24), {1, 2, 3, 4, 5}), TGA_ERROR_READING_FILE},
        {"type 3 one byte short", withPixels(header(3, 2, 1, 8), {1}), TGA_ERROR_READING_FILE},
        {"true colour at 8 bits", withPixels(header(2, 1, 1, 8), {1}), TGA_ERROR_MEMORY},
        {"true colour at 15 bits", withPixels(header(2, 1, 1, 15), {1, 2}), TGA_ERROR_MEMORY},
        {"run-length at 0 bits", withPixels(header(10, 1, 1, 0), {0}), TGA_ERROR_MEMORY},
        {"grey at 24 bits", withPixels(header(3, 1, 1, 24), {1, 2, 3}), TGA_ERROR_MEMORY},
        {"negative width", withPixels(header(2, 0x8000, 1, 24), {1, 2, 3}), TGA_ERROR_MEMORY},
        {"huge size, no pixels", header(2, 0x7FFF, 0x7FFF, 32), TGA_ERROR_MEMORY},
        {"large size, few pixels", withPixels(header(2, 4000, 4000, 24), {1, 2, 3}), TGA_ERROR_READING_FILE},
        {"image ID past the end", withPixels(header(2, 1, 1, 24, 0, 200), {1, 2, 3}), TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.bytes);
        ASSERT_NE(loaded.tga, nullptr);
        EXPECT_EQ(loaded.tga->status, c.status);
        EXPECT_EQ(loaded.tga->imageData, nullptr);
    }
}

// The length of 100 shows that the null pointer alone decides the result.
TEST(TGAlib, NullBytesGiveNoRecord)
{
    EXPECT_EQ(tgaLoadBuffer(nullptr, 100), nullptr);
    tgaDestroy(nullptr);
}

// TGA stores blue first, so bytes 0 and 2 of a colour pixel change places and alpha stays fourth.
// Grey pixels of 16 bits must keep their order.
TEST(TGAlib, TrueColourBytesAreSwappedToRGB)
{
    Loaded loaded(withPixels(header(2, 1, 1, 24), {10, 20, 30}));
    ASSERT_EQ(loaded.tga->status, TGA_OK);
    EXPECT_EQ(loaded.pixels(), (std::vector<unsigned char>{30, 20, 10}));

    Loaded alpha(withPixels(header(2, 1, 1, 32), {10, 20, 30, 40}));
    ASSERT_EQ(alpha.tga->status, TGA_OK);
    EXPECT_EQ(alpha.pixels(), (std::vector<unsigned char>{30, 20, 10, 40}));

    Loaded grey(withPixels(header(3, 2, 1, 16), {10, 20, 30, 40}));
    ASSERT_EQ(grey.tga->status, TGA_OK);
    EXPECT_EQ(grey.pixels(), (std::vector<unsigned char>{10, 20, 30, 40}));
}

// The header is followed by 3 ID bytes and then the map, whose 15-bit entries round up to 2 bytes:
// 2 x 2 = 4 bytes of 0xEE. Skipping too little would show up as a letter or 0xEE in the pixel.
TEST(TGAlib, ImageIDAndColourMapAreSkipped)
{
    std::vector<unsigned char> bytes = header(2, 1, 1, 24, 0, 3);
    bytes[1] = 1;  // a colour map of
    bytes[5] = 2;  // two entries
    bytes[7] = 15; // of 15 bits (2 bytes each)
    bytes.insert(bytes.end(), {'a', 'b', 'c', 0xEE, 0xEE, 0xEE, 0xEE, 10, 20, 30});
    Loaded loaded(bytes);
    ASSERT_EQ(loaded.tga->status, TGA_OK);
    EXPECT_EQ(loaded.pixels(), (std::vector<unsigned char>{30, 20, 10}));
}

// In 0x83 the top bit marks a run and the low seven bits hold the count less one: 3 + 1 = 4
// pixels.
TEST(TGAlib, RunPacketRepeatsItsPixel)
{
    Loaded loaded(withPixels(header(10, 4, 1, 24), {0x83, 1, 2, 3}));
    ASSERT_EQ(loaded.tga->status, TGA_OK);
    EXPECT_EQ(loaded.pixels(), (std::vector<unsigned char>{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
}

// 0xFF asks for 128 pixels but the image holds 2, so the run must be cut before it writes past the
// 8-byte buffer.
TEST(TGAlib, RunPacketLongerThanTheImageStopsAtItsEnd)
{
    Loaded loaded(withPixels(header(10, 2, 1, 8 * 4), {0xFF, 1, 2, 3, 4}));
    ASSERT_EQ(loaded.tga->status, TGA_OK);
    EXPECT_EQ(loaded.pixels(), (std::vector<unsigned char>{3, 2, 1, 4, 3, 2, 1, 4}));
}

// A packet covers at most 128 pixels. The smallest encoding of 300 is 128 + 128 + 44, the last
// from 0xAB (0x2B + 1), which takes 3 x 4 = 12 bytes; the case with 11 must fail.
TEST(TGAlib, RunLengthDataThatEndsBeforeTheLastPixelFails)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int status;
    };
    // 300 x 1 at 24 bits needs three run packets of 4 bytes at least.
    const Case cases[] = {
        {"no packets", header(10, 2, 1, 24), TGA_ERROR_READING_FILE},
        {"raw packet of 2 with 1 pixel", withPixels(header(10, 2, 1, 24), {0x01, 1, 2, 3}), TGA_ERROR_READING_FILE},
        {"pixel cut short", withPixels(header(10, 2, 1, 24), {0x00, 1, 2, 3, 0x00, 4, 5}), TGA_ERROR_READING_FILE},
        {"header without pixel", withPixels(header(10, 2, 1, 32), {0x81}), TGA_ERROR_READING_FILE},
        {"shorter than the smallest encoding",
         withPixels(header(10, 300, 1, 24), {0xFF, 1, 2, 3, 0xFF, 4, 5, 6, 0xAB, 7, 8}), TGA_ERROR_READING_FILE},
        {"the smallest encoding", withPixels(header(10, 300, 1, 24), {0xFF, 1, 2, 3, 0xFF, 4, 5, 6, 0xAB, 7, 8, 9}),
         TGA_OK},
        {"a 16-bit header of 32,767 squared with no data", header(10, 32767, 32767, 16), TGA_ERROR_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.bytes);
        EXPECT_EQ(loaded.tga->status, c.status);
    }
}

TEST(TGAlib, DimensionsAboveTheImageCeilingAreRefusedBeforeAllocating)
{
    // 16,385 wide is over the default ceiling; the pixels are all there, so only the size refuses.
    std::vector<unsigned char> wide = header(3, 16385, 1, 8);
    wide.resize(wide.size() + 16385, 7);
    Loaded refused(wide);
    EXPECT_EQ(refused.tga->status, TGA_ERROR_MEMORY);
    EXPECT_EQ(refused.tga->imageData, nullptr);

    std::vector<unsigned char> atCeiling = header(3, 16384, 1, 8);
    atCeiling.resize(atCeiling.size() + 16384, 7);
    Loaded accepted(atCeiling);
    EXPECT_EQ(accepted.tga->status, TGA_OK);
}

// The 0x20 descriptor bit says that the top row comes first. Rows {1,2}, {3,4}, {5,6} come out in
// reverse order, and the flipped field reads 0 afterwards because the data has already been
// turned.
TEST(TGAlib, TopLeftOriginIsFlippedToBottomRowFirst)
{
    const std::vector<unsigned char> rows = {1, 2, 3, 4, 5, 6};
    std::vector<unsigned char> topFirst = header(3, 2, 3, 8, 0x20);
    topFirst.insert(topFirst.end(), rows.begin(), rows.end());
    Loaded flipped(topFirst);
    ASSERT_EQ(flipped.tga->status, TGA_OK);
    EXPECT_EQ(flipped.tga->flipped, 0);
    EXPECT_EQ(flipped.pixels(), (std::vector<unsigned char>{5, 6, 3, 4, 1, 2}));

    std::vector<unsigned char> bottomFirst = header(3, 2, 3, 8);
    bottomFirst.insert(bottomFirst.end(), rows.begin(), rows.end());
    Loaded kept(bottomFirst);
    ASSERT_EQ(kept.tga->status, TGA_OK);
    EXPECT_EQ(kept.pixels(), rows);
}

// The fixture macro must expand to a string literal, since the path is joined to it at compile
// time. The type stays 10 after the runs are expanded.
TEST(TGAlib, LoadsFilesAndReportsMissingOnes)
{
    tImageTGA* tga = tgaLoad(KITE_TEST_FIXTURES "/images/rle-run.tga");
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->status, TGA_OK);
    EXPECT_EQ(tga->type, 10);
    EXPECT_EQ(tga->width, 4);
    EXPECT_EQ(tga->height, 1);
    EXPECT_EQ(tga->pixelDepth, 24);
    tgaDestroy(tga);

    EXPECT_EQ(tgaLoad(KITE_TEST_FIXTURES "/images/no-such-file.tga"), nullptr);
}
