/*
 * Checks how text becomes a pixel buffer: box geometry, drawing, font lookup, measuring, wrapping
 * and refused input. Most drawing tests go through render(), which calls
 * Device::getTextureDataForText and keeps the result in a Bitmap that inkOf() reduces to a
 * bounding rectangle; layout and lookup tests call the TextRasterizer singleton directly.
 * exactWidth() computes widths with FreeType alone, as a yardstick independent of the code under
 * test. The fixture selects the font configuration before that singleton is next created, so suite
 * setup has to run ahead of any measuring or drawing in TextTest.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/FontDefinition.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "platform/linux/freetype/TextRasterizer.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// Absolute paths of installed system fonts, so the machine running the tests needs them in these
// places. The lookup test expects the first one whenever a name leads nowhere, which makes it the
// default font here.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A rendered text with the out-parameters it came with.
struct Bitmap
{
    // Four bytes per pixel, rows from top to bottom without padding, with alpha in the fourth
    // byte.
    Data data;
    // Starts at -1 so that a refused render, which leaves the out-parameters alone, still looks
    // unset; inkOf() then loops zero times and never touches the null data.
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    // The coordinates are not checked, so callers keep x and y inside the bitmap. The cast comes
    // before the multiplication so that the offset is computed in size_t and not in int. In a
    // bitmap 200 wide, pixel (3, 2) starts at byte (2 * 200 + 3) * 4 = 1612.
    const unsigned char* at(int x, int y) const { return data.getBytes() + (static_cast<size_t>(y) * width + x) * 4; }
    bool inked(int x, int y) const { return at(x, y)[3] != 0; }
};

// Smallest rectangle holding every pixel with alpha; empty (right < left) when there is none.
struct Ink
{
    // The extremes start reversed, so the first inked pixel replaces all four and no special case
    // is needed for it.
    int left = INT_MAX;
    int top = INT_MAX;
    int right = -1;
    int bottom = -1;
    long count = 0;
};

// Scans every pixel and widens the rectangle with each inked one. All four edges are inclusive, so
// ink in columns 2 to 5 gives left 2 and right 5, four columns wide. Callers check count before
// trusting the edges, because without ink they keep their starting values.
Ink inkOf(const Bitmap& b)
{
    Ink ink;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (!b.inked(x, y))
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// Sets only name and size; box, stroke and colours keep the FontDefinition defaults until a test
// changes them. The empty name resolves to the default font.
FontDefinition font(int size, const std::string& name = "")
{
    FontDefinition def;
    def.fontName = name;
    def.fontSize = size;
    return def;
}

// The three members of the result serve directly as the out-parameters, so a test sees the values
// exactly as the call left them.
Bitmap render(const char* text, const FontDefinition& def, Device::TextAlign align = Device::TextAlign::TOP_LEFT)
{
    Bitmap b;
    b.data = Device::getTextureDataForText(text, def, align, b.width, b.height, b.premultiplied);
    return b;
}

// Every test runs against the fixture's fonts.conf: two font folders and nothing else.
class TextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // fontconfig reads this variable when it loads its configuration, so it is set before the
        // old rasterizer is dropped; the next getInstance() then starts under the fixture's
        // configuration. KITE_TEST_FIXTURES has to be a string literal for the concatenation to
        // compile.
        setenv("FONTCONFIG_FILE", KITE_TEST_FIXTURES "/fonts/fonts.conf", 1);
        TextRasterizer::destroyInstance();
    }
    static void TearDownTestSuite() { FileUtils::destroyInstance(); }

    TextRasterizer& raster() { return *TextRasterizer::getInstance(); }

    // Height of a single line in the default font, used as the unit for multi-line heights. It
    // uses EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in a
    // function returning int.
    int lineHeight(int size)
    {
        int w = 0;
        int h = 0;
        EXPECT_TRUE(raster().measureText("x", "", size, 0, w, h));
        return h;
    }
};

// The width FreeType itself gives: unhinted advances plus kerning, with no rounding.
double exactWidth(const std::string& file, int size, const char* text)
{
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    double width = 0.0;
    if (FT_Init_FreeType(&lib) != 0)
        return -1.0;
    if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
        // A width of 0 tells FreeType to use the same size as the height.
        FT_Set_Pixel_Sizes(face, 0, size);
        FT_UInt previous = 0;
        for (const char* p = text; *p; ++p) {
            FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(*p));
            // Index 0 is the missing glyph and also the starting value, so neither the first
            // character nor one after a missing glyph is kerned.
            if (previous) {
                FT_Vector kern{0, 0};
                FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern);
                // Kerning comes in 26.6 fixed point, so -96 means -1.5 pixels. The unfitted mode
                // keeps that fraction instead of rounding it to the pixel grid.
                width += kern.x / 64.0;
            }
            FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING);
            // The linear advance is 16.16 fixed point and unhinted: 851968 / 65536 is 13 pixels.
            width += face->glyph->linearHoriAdvance / 65536.0;
            previous = index;
        }
        // The face belongs to the library, so it is released first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return width;
}

// ---- geometry ---------------------------------------------------------------------------------

TEST(TextGeometryTest, BoxTable)
{
    // One row holds the arguments of computeBox followed by the expected box. The vertical codes
    // are 1 for top, 2 for bottom and 3 for centre. Centring 30 rows in 100 starts at (100 - 30) /
    // 2 = 35, and bottom alignment at 100 - 30 = 70. A stroke of 2.3 rounds up to a margin of 3 on
    // each side, so 120 x 30 becomes 126 x 36, while the start is still counted without the
    // margin.
    struct Case
    {
        const char* name;
        int textW, textH;
        unsigned int boxW, boxH;
        int vertical;
        bool stroke;
        float strokeSize;
        int width, height, start, margin;
    };
    const Case cases[] = {
        {"centre", 120, 30, 200, 100, 3, false, 0, 200, 100, 35, 0},
        {"bottom", 120, 30, 200, 100, 2, false, 0, 200, 100, 70, 0},
        {"top", 120, 30, 200, 100, 1, false, 0, 200, 100, 0, 0},
        {"unknown nibble counts as bottom", 120, 30, 200, 100, 0, false, 0, 200, 100, 70, 0},
        {"odd room truncates", 120, 30, 200, 101, 3, false, 0, 200, 101, 35, 0},
        {"no box", 120, 30, 0, 0, 3, false, 0, 120, 30, 0, 0},
        {"box smaller than the text", 120, 30, 100, 20, 3, false, 0, 120, 30, 0, 0},
        {"box as tall as the text", 120, 30, 200, 30, 2, false, 0, 200, 30, 0, 0},
        {"stroke 2.3 on no box", 120, 30, 0, 0, 3, true, 2.3f, 126, 36, 0, 3},
        {"stroke 2.3 in a box", 120, 30, 200, 100, 3, true, 2.3f, 206, 106, 35, 3},
        {"stroke of size 0", 120, 30, 0, 0, 1, true, 0.0f, 120, 30, 0, 0},
        {"negative stroke takes no room", 120, 30, 0, 0, 1, true, -4.0f, 120, 30, 0, 0},
        {"stroke switched off", 120, 30, 0, 0, 1, false, 5.0f, 120, 30, 0, 0},
        {"largest side", 32767, 10, 0, 0, 1, false, 0, 32767, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRasterizer::Box box;
        ASSERT_TRUE(
            TextRasterizer::computeBox(c.textW, c.textH, c.boxW, c.boxH, c.vertical, c.stroke, c.strokeSize, box));
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
        EXPECT_EQ(box.verticalStart, c.start);
        EXPECT_EQ(box.margin, c.margin);
    }
}

// The limit of 32767 applies to the final side, margin included: a text exactly that wide passes
// in the table above, but a stroke of 0.5 adds a margin of 1 on both sides and makes 32769. The
// stroke of 1e30 does not even fit an int. A text with no width is refused even when it has a
// height.
TEST(TextGeometryTest, SidesAboveTheLimitOrEmptyAreRefused)
{
    TextRasterizer::Box box;
    EXPECT_FALSE(TextRasterizer::computeBox(32767, 10, 0, 0, 1, true, 0.5f, box));
    EXPECT_FALSE(TextRasterizer::computeBox(10, 10, 40000, 0, 1, false, 0, box));
    EXPECT_FALSE(TextRasterizer::computeBox(10, 10, 0, 32768, 1, false, 0, box));
    EXPECT_FALSE(TextRasterizer::computeBox(10, 10, 0, 0, 1, true, 1e30f, box));
    EXPECT_FALSE(TextRasterizer::computeBox(0, 0, 0, 0, 1, false, 0, box));
    EXPECT_FALSE(TextRasterizer::computeBox(0, 10, 0, 0, 1, false, 0, box));
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(TextTest, VerticalAlignmentMovesTheSameImageByTheBoxOffsets)
{
    int tw = 0;
    int th = 0;
    ASSERT_TRUE(raster().measureText("Hg", "", 20, 0, tw, th));
    FontDefinition def = font(20);
    def.fontDimensions = Size(200, 100);
    Bitmap top = render("Hg", def, Device::TextAlign::TOP_LEFT);
    Bitmap centre = render("Hg", def, Device::TextAlign::LEFT);
    Bitmap bottom = render("Hg", def, Device::TextAlign::BOTTOM_LEFT);
    for (const Bitmap* b : {&top, &centre, &bottom}) {
        ASSERT_EQ(b->width, 200);
        ASSERT_EQ(b->height, 100);
        ASSERT_EQ(b->data.getSize(), 200 * 100 * 4);
    }
    const Ink ink = inkOf(top);
    ASSERT_GT(ink.count, 0);
    // Top alignment starts at row 0, so the ink has to end within the th measured rows.
    EXPECT_LE(ink.bottom, th - 1);

    const struct
    {
        const Bitmap* image;
        // Rows the image moves down, with the same truncating division as computeBox: a text 25
        // rows high moves by 37 when centred and by 75 at the bottom.
        int shift;
    } moved[] = {{&centre, (100 - th) / 2}, {&bottom, 100 - th}};
    for (const auto& m : moved) {
        SCOPED_TRACE(m.shift);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Row of the top image that should appear here. With a shift of 37, row 40 shows
                // row 3, and row 10 maps to -27 and has to be blank.
                const int from = y - m.shift;
                // The range test comes first because inked() does not check its coordinates.
                const bool expected = from >= 0 && from < 100 && top.inked(x, from);
                ASSERT_EQ(m.image->inked(x, y), expected) << "x " << x << " y " << y;
                if (expected) {
                    ASSERT_EQ(std::memcmp(m.image->at(x, y), top.at(x, from), 4), 0);
                }
            }
        }
    }
}

TEST_F(TextTest, HorizontalAlignmentPlacesLinesInTheBox)
{
    FontDefinition def = font(20);
    def.fontDimensions = Size(200, 60);
    const Ink left = inkOf(render("Hello", def, Device::TextAlign::TOP_LEFT));
    const Ink right = inkOf(render("Hello", def, Device::TextAlign::TOP_RIGHT));
    const Ink centre = inkOf(render("Hello", def, Device::TextAlign::TOP));
    ASSERT_GT(left.count, 0);
    // "H" and "o" sit a pixel or two inside their advances.
    EXPECT_LE(left.left, 3);
    // The last column is 199, so this leaves the same few pixels of room as on the left side.
    EXPECT_GE(right.right, 200 - 4);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 100.0, 2.0);
    // Positions are not snapped to pixels, so the ink may differ by a column.
    EXPECT_NEAR(left.right - left.left, right.right - right.left, 1);
}

// Draws each text once without a box and once in a much larger box, both from the top left corner.
// The two images have to match byte for byte inside the measured size, and the large one has to be
// blank outside it, so ink that the tight bitmap would cut off shows up. In the mixed string the
// space after \x87 also ends the hex escape.
TEST_F(TextTest, TightBitmapHoldsAllTheInk)
{
    // Descenders, accents and a CJK line whose font has its own metrics.
    for (const char* text : {"gjpqy Hello", "Hello\n\xE4\xB8\xAD\xE6\x96\x87 gy", "(Tyg)"}) {
        SCOPED_TRACE(text);
        Bitmap tight = render(text, font(24));
        FontDefinition roomy = font(24);
        roomy.fontDimensions = Size(400, 200);
        Bitmap big = render(text, roomy, Device::TextAlign::TOP_LEFT);
        ASSERT_GT(tight.width, 0);
        ASSERT_EQ(big.width, 400);
        for (int y = 0; y < big.height; ++y) {
            for (int x = 0; x < big.width; ++x) {
                const bool inside = x < tight.width && y < tight.height;
                if (!inside) {
                    ASSERT_FALSE(big.inked(x, y)) << "ink outside the measured box at " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(std::memcmp(big.at(x, y), tight.at(x, y), 4), 0) << x << "," << y;
            }
        }
    }
}

TEST_F(TextTest, PixelsArePremultipliedAndColoured)
{
    struct Case
    {
        Color3B fill;
        uint8_t alpha;
        bool stroke;
        Color3B strokeColour;
        uint8_t strokeAlpha;
    };
    // The rows cover opaque fill, half-transparent fill, an opaque stroke, and a fill and stroke
    // that are both translucent. The last row is checked only for the premultiplied flag, data
    // being present and the channel limits.
    const Case cases[] = {
        {Color3B(200, 100, 50), 255, false, Color3B(), 255},
        {Color3B(255, 255, 255), 128, false, Color3B(), 255},
        {Color3B(255, 0, 0), 255, true, Color3B(0, 0, 255), 255},
        {Color3B(10, 250, 90), 77, true, Color3B(250, 250, 0), 190},
    };
    for (const Case& c : cases) {
        FontDefinition def = font(40);
        def.fontFillColor = c.fill;
        def.fontAlpha = c.alpha;
        def.strokeEnabled = c.stroke;
        def.strokeColor = c.strokeColour;
        def.strokeAlpha = c.strokeAlpha;
        def.strokeSize = 3.0f;
        Bitmap b = render("Wg\xE4\xB8\xAD", def);
        ASSERT_TRUE(b.premultiplied);
        ASSERT_FALSE(b.data.isNull());
        int maxAlpha = 0;
        long fillCore = 0;
        long outline = 0;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                const unsigned char* p = b.at(x, y);
                // With premultiplied alpha a channel is already scaled by alpha and so cannot
                // exceed it: white at alpha 128 is stored as about 128 in all four bytes.
                ASSERT_GE(p[3], p[0]);
                ASSERT_GE(p[3], p[1]);
                ASSERT_GE(p[3], p[2]);
                maxAlpha = std::max<int>(maxAlpha, p[3]);
                // Only at full alpha does a premultiplied pixel still equal the plain fill colour,
                // so these are pixels fully covered by an opaque fill.
                if (c.alpha == 255 && p[3] == 255 && p[0] == c.fill.r && p[1] == c.fill.g && p[2] == c.fill.b)
                    ++fillCore;
                // Strong blue with hardly any red picks out the outline from the red fill; the
                // blended edge between them is left out.
                if (c.stroke && p[2] > 200 && p[0] < 30)
                    ++outline;
            }
        }
        if (c.alpha == 255 && !c.stroke) {
            EXPECT_GT(fillCore, 50);
        }
        if (!c.stroke) {
            // A fully covered pixel takes on the requested alpha, and no pixel may go above it.
            EXPECT_EQ(maxAlpha, c.alpha);
        }
        if (c.stroke && c.strokeColour.b == 255) {
            EXPECT_GT(outline, 50) << "the blue outline shows around the red fill";
        }
    }
}

TEST_F(TextTest, StrokeGrowsTheBitmapByItsMargin)
{
    Bitmap plain = render("Hello", font(20));
    FontDefinition def = font(20);
    def.strokeEnabled = true;
    def.strokeSize = 2.3f;
    Bitmap stroked = render("Hello", def, Device::TextAlign::CENTER);
    ASSERT_GT(plain.width, 0);
    // The stroke of 2.3 rounds up to a margin of 3, which is added on both sides.
    EXPECT_EQ(stroked.width, plain.width + 6);
    EXPECT_EQ(stroked.height, plain.height + 6);
    // The outline reaches past the fill's ink, yet stays inside the bitmap's margin rows.
    const Ink fill = inkOf(plain);
    const Ink outlined = inkOf(stroked);
    EXPECT_GT(outlined.count, fill.count);
    // The fill itself moves down by the margin of 3, so fill.top + 3 is where its ink would begin
    // without an outline. The outline has to start above that and end below the matching bottom
    // row.
    EXPECT_LT(outlined.top, fill.top + 3);
    EXPECT_GT(outlined.bottom, fill.bottom + 3);
    // At least one blank row remains at the top and at the bottom, so the outline is not cut off
    // by the bitmap's edge.
    EXPECT_GE(outlined.top, 1);
    EXPECT_LE(outlined.bottom, stroked.height - 2);
}

// ---- fonts ------------------------------------------------------------------------------------

TEST_F(TextTest, FontLookupByFileFamilyThenDefault)
{
    test::TempFolder temp;
    const std::string broken = temp.write("broken.ttf", "not a font at all");
    // Writing an empty file first puts the fonts folder in place, since copy_file does not create
    // folders; the copy then overwrites the placeholder.
    temp.write("fonts/mono.ttf", "");
    std::filesystem::copy_file(kDejaVuMono, temp.path() + "fonts/mono.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    // Lets the relative name in the last case resolve to the temporary folder. FileUtils is a
    // shared singleton, so the change lasts until the reset at the end.
    FileUtils::getInstance()->setSearchPaths({temp.path()});

    struct Case
    {
        std::string name;
        std::string file;
    };
    // A name that is neither a usable file nor a known family ends at the default font, and so
    // does a file that exists but is not a font. Family names match regardless of case, and a
    // missing path is still tried as a family after its folder and extension are removed:
    // "missing/DejaVu Serif.ttf" finds DejaVu Serif.
    const Case cases[] = {
        {"", kDejaVu},
        {"NoSuchFont", kDejaVu},
        {"fonts/NoSuchFont.ttf", kDejaVu},
        {broken, kDejaVu},
        {"DejaVu Serif", kDejaVuSerif},
        {"dejavu serif", kDejaVuSerif},
        {"missing/DejaVu Serif.ttf", kDejaVuSerif},
        {"DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {kMicroHei, kMicroHei},
        {"fonts/mono.ttf", temp.path() + "fonts/mono.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so that a failing case still reaches the reset of the search
        // paths below.
        EXPECT_EQ(raster().resolveFontFile(c.name), c.file);
    }
    FileUtils::getInstance()->setSearchPaths({});
}

TEST_F(TextTest, UnknownOrBrokenFontDrawsLikeTheDefault)
{
    test::TempFolder temp;
    // The length is given explicitly because a string built from a literal would end at its first
    // zero byte.
    const std::string broken = temp.write("broken.ttf", std::string(64, '\0'));
    Bitmap reference = render("Fallback", font(18));
    ASSERT_FALSE(reference.data.isNull());
    for (const std::string& name : {std::string("NoSuchFont"), broken}) {
        Bitmap b = render("Fallback", font(18, name));
        // Equal sides are asserted first, so both buffers have the same size when memcmp reads
        // them.
        ASSERT_EQ(b.width, reference.width);
        ASSERT_EQ(b.height, reference.height);
        EXPECT_EQ(std::memcmp(b.data.getBytes(), reference.data.getBytes(), reference.data.getSize()), 0);
    }
    // A real font by file draws differently.
    Bitmap serif = render("Fallback", font(18, kDejaVuSerif));
    EXPECT_TRUE(serif.width != reference.width ||
                std::memcmp(serif.data.getBytes(), reference.data.getBytes(), reference.data.getSize()) != 0);
}

TEST_F(TextTest, CjkComesFromTheFallbackFont)
{
    const char* zhong = "\xE4\xB8\xAD"; // 中
    const char* wen = "\xE6\x96\x87";   // 文
    Bitmap a = render(zhong, font(32));
    Bitmap b = render(wen, font(32));
    ASSERT_FALSE(a.data.isNull());
    ASSERT_FALSE(b.data.isNull());
    EXPECT_GT(inkOf(a).count, 50);
    // Two different ideographs, not two missing-glyph boxes.
    ASSERT_EQ(a.data.getSize(), b.data.getSize());
    EXPECT_NE(std::memcmp(a.data.getBytes(), b.data.getBytes(), a.data.getSize()), 0);
    // Ideographs advance by one em in the fallback font.
    int w = 0;
    int h = 0;
    ASSERT_TRUE(raster().measureText("\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95", "", 32, 0, w, h));
    // Four ideographs of one em at size 32 make 4 * 32 = 128.
    EXPECT_EQ(w, 128);
    // Mixed text keeps the Latin part in the primary font.
    int latinW = 0;
    ASSERT_TRUE(raster().measureText("abc", "", 32, 0, latinW, h));
    ASSERT_TRUE(raster().measureText("abc\xE4\xB8\xAD", "", 32, 0, w, h));
    // One ideograph adds its 32 pixels to the Latin width; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(w, latinW + 32, 1);
}

// ---- measuring and wrapping -------------------------------------------------------------------

TEST_F(TextTest, MeasuringRoundsUpFreeTypesWidth)
{
    for (const char* text : {"Hello, World", "AV", "Wavy Tea", "i"}) {
        SCOPED_TRACE(text);
        const double exact = exactWidth(kDejaVu, 20, text);
        ASSERT_GT(exact, 0.0);
        int w = 0;
        int h = 0;
        ASSERT_TRUE(raster().measureText(text, "", 20, 0, w, h));
        EXPECT_EQ(w, static_cast<int>(std::ceil(exact)));
        EXPECT_EQ(h, lineHeight(20));
        Bitmap b = render(text, font(20));
        EXPECT_EQ(b.width, w);
        EXPECT_EQ(b.height, h);
    }
    // The widths above are not whole, so rounding up is what they show.
    EXPECT_NE(exactWidth(kDejaVu, 20, "Hello, World"), std::ceil(exactWidth(kDejaVu, 20, "Hello, World")));
    // Kerning pulls A and V together.
    EXPECT_LT(exactWidth(kDejaVu, 20, "AV"), exactWidth(kDejaVu, 20, "A") + exactWidth(kDejaVu, 20, "V") - 0.5);
    // Line feeds stack lines, empty ones included.
    int w = 0;
    int h = 0;
    ASSERT_TRUE(raster().measureText("a\n\nb", "", 20, 0, w, h));
    EXPECT_EQ(h, 3 * lineHeight(20));
    // The carriage return adds no line of its own, so this is two lines and not three.
    ASSERT_TRUE(raster().measureText("a\r\nb", "", 20, 0, w, h));
    EXPECT_EQ(h, 2 * lineHeight(20));
}

// Keeps only the text of each line, so a whole wrapping result can be compared in one expectation.
std::vector<std::string> texts(const std::vector<TextRasterizer::Line>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(line.text);
    return out;
}

// Wraps several texts at widths derived from exactWidth(), so the expected breaks follow from the
// font and not from fixed pixel numbers. The same vector is passed to each call, so layoutText has
// to replace its contents and not append to them.
TEST_F(TextTest, WordWrapLatinByWordCjkByCharacter)
{
    std::vector<TextRasterizer::Line> lines;
    // Wide enough for the longer of the two expected lines. The extra pixel means that both still
    // fit when the width is cut to whole pixels for the bitmap at the end of this test.
    const float nineChars =
        static_cast<float>(std::max(exactWidth(kDejaVu, 20, "the quick"), exactWidth(kDejaVu, 20, "brown fox")) + 1.0);
    // Confirms that one more letter would not fit, so the break after "quick" is forced.
    ASSERT_GT(exactWidth(kDejaVu, 20, "the quick b"), nineChars);
    ASSERT_TRUE(raster().layoutText("the quick brown fox", "", 20, nineChars, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"the quick", "brown fox"}));
    for (const auto& line : lines)
        EXPECT_LE(line.width, nineChars);

    // Spaces at a break belong to neither line's width.
    ASSERT_TRUE(raster().layoutText("the quick          brown", "", 20, nineChars, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"the quick", "brown"}));
    EXPECT_FLOAT_EQ(lines[0].width, static_cast<float>(exactWidth(kDejaVu, 20, "the quick")));

    // A word wider than the box breaks between characters.
    const float threeChars = static_cast<float>(exactWidth(kDejaVu, 20, "abc")) + 0.5f;
    ASSERT_TRUE(raster().layoutText("abcdefgh", "", 20, threeChars, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"abc", "def", "gh"}));

    // Ideographs are an em each here: 2.5 em holds two.
    const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE6\xB5\x8B\xE8\xAF\x95"; // 中文字符测试
    // Two ideographs take 40 of the 50 pixels and a third would need 60, so six of them make three
    // lines.
    ASSERT_TRUE(raster().layoutText(cjk.c_str(), "", 20, 50.0f, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"\xE4\xB8\xAD\xE6\x96\x87", "\xE5\xAD\x97\xE7\xAC\xA6",
                                                      "\xE6\xB5\x8B\xE8\xAF\x95"}));
    // A full stop never starts a line: it takes the ideograph before it along.
    ASSERT_TRUE(raster().layoutText("\xE4\xB8\xAD\xE6\x96\x87\xE3\x80\x82\xE6\xB5\x8B", "", 20, 50.0f, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"\xE4\xB8\xAD", "\xE6\x96\x87\xE3\x80\x82", "\xE6\xB5\x8B"}));
    // Latin next to CJK may break at the script change.
    ASSERT_TRUE(raster().layoutText("abc\xE4\xB8\xAD\xE6\x96\x87", "", 20, threeChars + 10.0f, lines));
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"abc", "\xE4\xB8\xAD\xE6\x96\x87"}));

    // The drawn bitmap of a wrapped text is as tall as its lines.
    FontDefinition def = font(20);
    // A height of 0 leaves that side to the text, so only the width is fixed and the bitmap grows
    // to two lines.
    def.fontDimensions = Size(nineChars, 0);
    Bitmap b = render("the quick brown fox", def);
    EXPECT_EQ(b.width, static_cast<int>(nineChars));
    EXPECT_EQ(b.height, 2 * lineHeight(20));
}

// ---- refusals and odd input -------------------------------------------------------------------

TEST_F(TextTest, RefusedRequestsLeaveTheOutParametersAlone)
{
    FontDefinition huge = font(32768);
    FontDefinition zero = font(0);
    FontDefinition wideBox = font(20);
    wideBox.fontDimensions = Size(40000, 10);
    FontDefinition tallBox = font(20);
    tallBox.fontDimensions = Size(10, 1e20f);
    FontDefinition fatStroke = font(20);
    fatStroke.strokeEnabled = true;
    fatStroke.strokeSize = 1e9f;
    FontDefinition plain = font(20);
    // Passes the side limit of 32767 as long as one W is wider than about 16.4 pixels at size 20.
    // The string has to outlive the table, which keeps only its c_str() pointer.
    const std::string longLine(2000, 'W');

    struct Case
    {
        const char* name;
        const char* text;
        const FontDefinition* def;
    } cases[] = {
        {"font size above the limit", "x", &huge},
        {"font size 0", "x", &zero},
        {"box too wide", "x", &wideBox},
        {"box too tall", "x", &tallBox},
        {"stroke too wide", "x", &fatStroke},
        {"text too wide", longLine.c_str(), &plain},
        {"null text", nullptr, &plain},
        {"empty text", "", &plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values that no successful call could produce. The flag starts false because a
        // successful render sets it to true.
        int width = -7;
        int height = -8;
        bool premultiplied = false;
        Data data =
            Device::getTextureDataForText(c.text, *c.def, Device::TextAlign::CENTER, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -8);
        EXPECT_FALSE(premultiplied);
    }
}

TEST_F(TextTest, OddBoxesAndBytesStillDraw)
{
    Bitmap reference = render("Odd", font(20));
    ASSERT_FALSE(reference.data.isNull());
    // Negative and NaN sides mean no box.
    for (float side : {-5.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f}) {
        FontDefinition def = font(20);
        // 0.5 has no whole pixel and so acts like 0. NaN has to be caught before any conversion,
        // because turning it into an integer is undefined in C++.
        def.fontDimensions = Size(side, side);
        Bitmap b = render("Odd", def);
        EXPECT_EQ(b.width, reference.width);
        EXPECT_EQ(b.height, reference.height);
    }
    // Malformed UTF-8 draws replacement glyphs instead of reading past the end.
    Bitmap b = render("ab\xFF\xC3 \xE4\xB8", font(20));
    EXPECT_FALSE(b.data.isNull());
    EXPECT_GT(inkOf(b).count, 0);
}

} // namespace
