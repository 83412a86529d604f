/*
 * Exercises FontFreeType directly: which files and sizes it accepts, the glyph bitmaps and metrics
 * it returns, kerning, outlines and distance fields. Fonts on the same file share one copy of its
 * bytes, counted by user, and all of them depend on one FreeType library that can close only after
 * the last face has gone. A test therefore releases every font it made, and the fixture then shuts
 * the library down. Refusals are checked through a null result, the user count and the logged
 * line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "2d/FontFreeType.h"
#include "2d/LabelTestSupport.h"
#include "math/Rect.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// Font objects without an atlas: no GL is needed.
class FontFreeTypeTest : public ::testing::Test
{
protected:
    // Each test ends with the library shut down, so the next one that opens a font starts it
    // afresh.
    void TearDown() override { FontFreeType::shutdownFreeType(); }
    // Null means the font was refused. Otherwise the caller owns the result and must release it,
    // which also gives up its share of the file's bytes.
    FontFreeType* make(const std::string& file, int size, bool distanceField = false, int outline = 0)
    {
        return FontFreeType::create(file, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    }
    // The kerning test relies on the difference between these two: sans kerns the pair A and V,
    // while mono has no kerning.
    const std::string sans = test::fontFile("DejaVu Sans");
    const std::string mono = test::fontFile("DejaVu Sans Mono");
};

// One glyph's answer, copied out of the font. A glyph without pixels, such as a space, has present
// false but can still carry an advance.
struct Glyph
{
    std::vector<unsigned char> pixels;
    long width = 0;
    long height = 0;
    Rect rect;
    int advance = 0;
    bool present = false;
};

// Copies the pixels, so a result can be kept while other glyphs are fetched. The width is in
// pixels, not bytes: outlined fonts need bytesPerPixel 2, one byte for the outline and one for the
// fill.
Glyph glyph(FontFreeType* font, char16_t code, int bytesPerPixel = 1)
{
    Glyph g;
    const unsigned char* bitmap = font->getGlyphBitmap(code, g.width, g.height, g.rect, g.advance);
    g.present = bitmap != nullptr;
    if (bitmap)
        g.pixels.assign(bitmap, bitmap + g.width * g.height * bytesPerPixel);
    return g;
}

// The two faces differ in size and outline, yet count as two users of one file: sharing goes by
// the file alone.
TEST_F(FontFreeTypeTest, FacesOnOneFileShareItsBytes)
{
    ASSERT_FALSE(sans.empty());
    FontFreeType* a = make(sans, 20);
    FontFreeType* b = make(sans, 31, false, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FontFreeType::getFontDataUsers(sans), 2);
    a->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(sans), 1);
    b->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(sans), 0);
}

TEST_F(FontFreeTypeTest, RefusedFontsAndSizesGiveNoFont)
{
    test::TempFolder folder;
    const std::string garbage = folder.write("garbage.ttf", "this is not a font");
    const std::string empty = folder.write("empty.ttf", "");
    struct
    {
        const char* what;
        std::string file;
        // The 26.6 format counts in 64ths. INT_MAX / 32 is 67,108,863, and 64 times that is
        // 4,294,967,232, about twice what an int can hold; the negative case mirrors it.
        int size;
    } cases[] = {
        {"missing file", folder.path() + "missing.ttf", 12},
        {"empty file", empty, 12},
        {"not a font", garbage, 12},
        // 26.6 of this size is past the int range.
        {"size overflowing 26.6", sans, INT_MAX / 32},
        {"negative size overflowing 26.6", sans, -(INT_MAX / 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(make(c.file, c.size), nullptr);
        EXPECT_EQ(FontFreeType::getFontDataUsers(c.file), 0) << "a refused font gives its bytes back";
    }
    // A good font must still open after all the refusals, which shows that they left the library
    // usable.
    FontFreeType* fine = make(sans, 12);
    ASSERT_NE(fine, nullptr);
    fine->release();
}

// Fonts of fixed-size bitmaps only, a colour-emoji font among them: no font, and one line naming the file
// and what it holds.
TEST_F(FontFreeTypeTest, BitmapOnlyFontsAreRefusedWithOneLine)
{
    test::TempFolder folder;
    // BDF is a bitmap-only format that FreeType can open, so the refusal has to come from the
    // missing outlines and not from a read error. The font holds a single 8 by 8 glyph.
    const std::string bdf = folder.write("fixed.bdf", "STARTFONT 2.1\n"
                                                      "FONT -kite-fixed-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                                      "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n"
                                                      "STARTPROPERTIES 4\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
                                                      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                                                      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                                                      "SWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                                                      "FF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n");
    // From Debian's fonts-noto-color-emoji (scripts/deps.sh).
    const std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    // A missing emoji font stops the test here with a hint, instead of failing later on a log line
    // about the wrong cause.
    ASSERT_TRUE(FileUtils::getInstance()->isFileExist(emoji)) << "scripts/deps.sh installs " << emoji;
    struct
    {
        std::string file;
        const char* feature;
    } cases[] = {
        {bdf, "fixed-size bitmap glyphs"},
        {emoji, "colour bitmap glyphs (a colour-emoji font)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture per case. Comparing the whole list also catches any extra line.
        test::LogCapture logs;
        EXPECT_EQ(make(c.file, 24), nullptr);
        EXPECT_EQ(logs.lines(), std::vector<std::string>{"FreeType font: " + c.file + ": " + c.feature +
                                                         " are not supported; the font is not loaded"});
        EXPECT_EQ(FontFreeType::getFontDataUsers(c.file), 0);
    }
}

// A TrueType font cut in half and a missing one: no font, and one line naming the file and why.
TEST_F(FontFreeTypeTest, CutAndMissingFontsAreRefusedWithOneLine)
{
    test::TempFolder folder;
    const std::string cut = test::cutFont(folder);
    ASSERT_FALSE(cut.empty());
    struct
    {
        std::string file;
        // Only the start of the reason, as the message may go on with details; hence the bracket
        // left open in the first case.
        const char* reason;
    } cases[] = {
        {cut, "not a font FreeType can read (unknown format, or damaged or cut short"},
        {folder.path() + "missing.ttf", "not found"},
        {folder.write("empty.ttf", ""), "the file is empty or cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::LogCapture logs;
        EXPECT_EQ(make(c.file, 24), nullptr);
        // Has to stop the test if there is no line, because the next checks read the first one.
        ASSERT_EQ(logs.lines().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(logs.lines()[0].rfind("FreeType font: " + c.file + ": " + c.reason, 0), 0u) << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find("; the font is not loaded"), std::string::npos);
    }
}

TEST_F(FontFreeTypeTest, GlyphsSpacesAndMissingCodes)
{
    FontFreeType* font = make(sans, 32);
    ASSERT_NE(font, nullptr);
    const Glyph a = glyph(font, u'A');
    ASSERT_TRUE(a.present);
    EXPECT_GT(a.advance, 0);
    EXPECT_LT(a.rect.origin.y, 0) << "minus the bearing: the glyph rises above the pen";
    EXPECT_NEAR(a.rect.size.width, static_cast<float>(a.width), 1.0f);
    EXPECT_NEAR(a.rect.size.height, static_cast<float>(a.height), 1.0f);

    // A space has an advance and no pixels; a surrogate half has neither.
    const Glyph space = glyph(font, u' ');
    EXPECT_FALSE(space.present);
    EXPECT_GT(space.advance, 0);
    // These are the two halves of one emoji, U+1F600. A single char16_t can hold just one of them,
    // which stands for no character, so it must not take up space either.
    for (char16_t half : {char16_t(0xD83D), char16_t(0xDE00)}) {
        const Glyph g = glyph(font, half);
        EXPECT_FALSE(g.present);
        EXPECT_EQ(g.advance, 0);
        EXPECT_EQ(g.rect.size.width, 0);
    }
    EXPECT_GT(font->getFontMaxHeight(), font->getFontAscender());
    font->release();
}

// Entry i of the array is the kerning between character i - 1 and character i, so the first is 0
// and the A-V pairs after it are negative, pulling the letters together.
TEST_F(FontFreeTypeTest, KerningComesFromTheFaceAndStartsAtZero)
{
    FontFreeType* kerned = make(sans, 40);
    FontFreeType* plain = make(mono, 40);
    ASSERT_NE(kerned, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_LT(kerned->getHorizontalKerningForChars(u'A', u'V'), 0);
    // Starts at -1 so that the check below proves the call has set it.
    int count = -1;
    int* withKerning = kerned->getHorizontalKerningForTextUTF16(u"AVAV", count);
    ASSERT_NE(withKerning, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(withKerning[0], 0);
    EXPECT_LT(withKerning[1], 0);
    EXPECT_LT(withKerning[2], 0);
    // The array belongs to the caller and comes from new[].
    delete[] withKerning;
    // A face without kerning still gives an array, filled with zeros. Null is kept for empty text,
    // where there is nothing to delete.
    int* none = plain->getHorizontalKerningForTextUTF16(u"AVAV", count);
    ASSERT_NE(none, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(none[i], 0) << i;
    delete[] none;
    EXPECT_EQ(plain->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    kerned->release();
    plain->release();
}

// An outline of 2 goes on both sides, so the advance grows by exactly 4. The bitmap is only
// required to grow by 3, which leaves a pixel for rounding when the shapes are rasterised.
TEST_F(FontFreeTypeTest, AnOutlineWidensTheAdvanceAndCentresTheFill)
{
    FontFreeType* plain = make(sans, 40);
    FontFreeType* outlined = make(sans, 40, false, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getOutlineSize(), 2.0f);
    const Glyph fill = glyph(plain, u'O');
    const Glyph both = glyph(outlined, u'O', 2);
    ASSERT_TRUE(both.present);
    EXPECT_EQ(both.advance, fill.advance + 4);
    EXPECT_GE(both.width, fill.width + 3);
    EXPECT_GE(both.height, fill.height + 3);
    EXPECT_EQ(both.rect.size.width, static_cast<float>(both.width));

    // Bounds of the ink of each channel: the fill sits in the middle of the outline.
    auto bounds = [&](int channel) {
        // The limits start inverted so that the first inked pixel replaces them. A channel without
        // ink gives a negative width, which the assertion on the inner width catches.
        long minX = both.width, maxX = -1, minY = both.height, maxY = -1;
        for (long y = 0; y < both.height; ++y)
            for (long x = 0; x < both.width; ++x)
                if (both.pixels[static_cast<size_t>((y * both.width + x) * 2 + channel)] > 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX),
                    static_cast<float>(maxY - minY));
    };
    // Channel 0 holds the outline and channel 1 the fill.
    const Rect outline = bounds(0);
    const Rect inner = bounds(1);
    ASSERT_GT(inner.size.width, 0);
    EXPECT_NEAR(outline.origin.x + outline.size.width / 2, inner.origin.x + inner.size.width / 2, 1.0f);
    EXPECT_NEAR(outline.origin.y + outline.size.height / 2, inner.origin.y + inner.size.height / 2, 1.0f);
    EXPECT_NEAR(outline.size.width - inner.size.width, 4.0f, 1.5f);
    plain->release();
    outlined->release();
}

// The map is 6 larger than the glyph in both directions, 20 + 6 = 26. Across, the margin is split
// 3 and 3; downwards, all 6 rows lie below the glyph. The value 128 marks the edge.
TEST(FontDistanceMapTest, SizeMarginsAndSides)
{
    // A solid 20 x 20 square: inside above the edge value, outside below it, saturating inside.
    const std::vector<unsigned char> square(400, 255);
    const std::vector<unsigned char> map = FontFreeType::makeDistanceMap(square.data(), 20, 20);
    const long w = 26;
    ASSERT_EQ(map.size(), 26u * 26u);
    auto at = [&](long x, long y) { return map[static_cast<size_t>(y * w + x)]; };
    EXPECT_EQ(at(13, 10), 255) << "deep inside";
    EXPECT_GT(at(4, 10), 128) << "just inside the left edge";
    EXPECT_LT(at(1, 10), 128) << "in the left margin";
    EXPECT_LT(at(13, 24), 128) << "in the margin below";
    // The comparison is strict, so the values must still be falling at the corner and not have
    // reached zero by (24, 24).
    EXPECT_LT(at(25, 25), at(24, 24)) << "further out is lower";
    // The glyph sits at the top: its first row is inside, three columns in.
    EXPECT_GT(at(3, 0), 128);
    EXPECT_LT(at(2, 0), 128);
    // A half-covered edge pixel maps close to 128.
    const std::vector<unsigned char> edge = {0, 128, 255, 255, 255, 255, 128, 0};
    const std::vector<unsigned char> line = FontFreeType::makeDistanceMap(edge.data(), 8, 1);
    ASSERT_EQ(line.size(), 14u * 7u);
    // Column 4 less the margin of 3 is source pixel 1, whose coverage is 128.
    EXPECT_NEAR(line[4], 128, 12);
    // A glyph without width gives an empty map, with no margins added.
    EXPECT_TRUE(FontFreeType::makeDistanceMap(edge.data(), 0, 1).empty());
}

// The cell starts at (100, 50) and is 6 larger than the glyph on both axes, so its last column is
// 100 + width + 5 and its last row 50 + height + 5.
TEST_F(FontFreeTypeTest, DistanceFieldGlyphsFillAMarginedCellOfThePage)
{
    FontFreeType* font = make(sans, 50, true);
    ASSERT_NE(font, nullptr);
    const Glyph g = glyph(font, u'I');
    ASSERT_TRUE(g.present);
    std::vector<unsigned char> page(512 * 512, 0);
    font->renderCharAt(page.data(), 100, 50, g.pixels.data(), g.width, g.height);
    long minX = 512, maxX = -1, minY = 512, maxY = -1;
    for (long y = 0; y < 512; ++y)
        for (long x = 0; x < 512; ++x)
            if (page[static_cast<size_t>(y * 512 + x)] > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 100);
    EXPECT_LE(maxX, 100 + g.width + 5);
    EXPECT_GE(minY, 50);
    EXPECT_LE(maxY, 50 + g.height + 5);
    // The stem of the I, in the middle of the cell, is inside.
    EXPECT_GT(page[static_cast<size_t>((50 + g.height / 2) * 512 + 100 + 3 + g.width / 2)], 128);

    // Writes that would leave the page are cut at its edges.
    font->renderCharAt(page.data(), 510, 510, g.pixels.data(), g.width, g.height);
    font->release();
}

// A shutdown asked for while a face is open is put off, and the face keeps working. Releasing the
// last face then completes it, and the next font made starts the library again.
TEST_F(FontFreeTypeTest, ShuttingDownWaitsForTheLastFace)
{
    FontFreeType* font = make(sans, 12);
    ASSERT_NE(font, nullptr);
    FontFreeType::shutdownFreeType();
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized()) << "a face is still open on the library";
    EXPECT_TRUE(glyph(font, u'A').present);
    font->release();
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    FontFreeType* again = make(sans, 12);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
    again->release();
}

} // namespace
