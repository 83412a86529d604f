/*
 * These tests check how textures convert, upload, describe and draw pixels. The conversion tests
 * call a static function on small byte arrays and compare results exactly, while the GL tests run
 * in a render fixture, where they initialise a texture, look at the GL calls a recorder caught,
 * and read pixels back after drawing. Several settings outlive a single texture, such as the
 * default alpha format, the director's content scale and the cached GL state, so tests that change
 * them put them back. Order matters in most GL tests: filtering is chosen before the upload, a
 * recorder is created just before the calls it is to count, and objects made with new are released
 * at the end.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "math/Rect.h"
#include "math/Vec2.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/GlCallRecorder.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;
using PF = Texture2D::PixelFormat;

namespace {

// Labels a case in failure traces. Formats without a branch of their own, such as PVRTC4, print as
// "other", so two such cases look alike in a trace.
const char* formatName(PF format)
{
    switch (format) {
    case PF::RGBA8888:
        return "RGBA8888";
    case PF::RGB888:
        return "RGB888";
    case PF::RGB565:
        return "RGB565";
    case PF::A8:
        return "A8";
    case PF::I8:
        return "I8";
    case PF::AI88:
        return "AI88";
    case PF::RGBA4444:
        return "RGBA4444";
    case PF::RGB5A1:
        return "RGB5A1";
    case PF::BGRA8888:
        return "BGRA8888";
    case PF::AUTO:
        return "AUTO";
    default:
        return "other";
    }
}

// The converted pixels as the units the format is made of: 16-bit words for the packed formats, bytes
// for the others.
std::vector<unsigned> unitsOf(PF format, const unsigned char* data, ssize_t length)
{
    std::vector<unsigned> units;
    // These three formats pack a pixel into 16 bits, so they are compared as word values such as
    // 0x08A3, which read as channel fields, rather than as byte pairs.
    const bool words = format == PF::RGB565 || format == PF::RGBA4444 || format == PF::RGB5A1;
    if (words) {
        // The bound i + 1 < length keeps the two-byte copy inside the buffer: an odd last byte is
        // left out, and a length of 0 or -1 gives no units.
        for (ssize_t i = 0; i + 1 < length; i += 2) {
            uint16_t word;
            // The bytes are copied instead of read through a cast pointer, which would break
            // aliasing rules and could be misaligned. The word comes out in the machine's own byte
            // order.
            std::memcpy(&word, data + i, 2);
            units.push_back(word);
        }
    } else {
        for (ssize_t i = 0; i < length; ++i)
            units.push_back(data[i]);
    }
    return units;
}

// Two source pixels per format: RGBA (10, 20, 30, 200) and (255, 128, 7, 100), their RGB parts, the
// intensities 200 and 7, and intensity-alpha (200, 100) and (7, 255).
const std::vector<unsigned char> kRGBA = {10, 20, 30, 200, 255, 128, 7, 100};
// Same colours as kRGBA with the alpha bytes removed, so the two sources share their expected
// RGB565 words and intensities, while targets with alpha differ.
const std::vector<unsigned char> kRGB = {10, 20, 30, 255, 128, 7};
const std::vector<unsigned char> kI8 = {200, 7};
const std::vector<unsigned char> kAI88 = {200, 100, 7, 255};

// One row of the conversion table. The expected values are in the units unitsOf gives for the
// target format, covering both source pixels in order.
struct ConversionCase
{
    PF from;
    PF to;
    std::vector<unsigned> expected;
};

// Packed targets keep the top bits of each channel. For (10, 20, 30) in RGB565 that is 10 >> 3 =
// 1, 20 >> 2 = 5 and 30 >> 3 = 3, giving 0x0800 + 0x00A0 + 0x0003 = 0x08A3. RGB5A1 keeps one alpha
// bit, so alpha 200 becomes 1 and alpha 100 becomes 0. Sources without alpha count as opaque,
// which is why the second pixel ends in 0xFC01 from RGB888 but 0xFC00 from RGBA8888.
TEST(Texture2DConversionTest, EverySourceToEveryTargetGivesExactPixels)
{
    // Intensity = (299 R + 587 G + 114 B + 500) / 1000: 18 for (10, 20, 30), 152 for (255, 128, 7).
    const ConversionCase cases[] = {
        {PF::RGBA8888, PF::RGB888, {10, 20, 30, 255, 128, 7}},
        {PF::RGBA8888, PF::RGB565, {0x08A3, 0xFC00}},
        {PF::RGBA8888, PF::A8, {200, 100}},
        {PF::RGBA8888, PF::I8, {18, 152}},
        {PF::RGBA8888, PF::AI88, {18, 200, 152, 100}},
        {PF::RGBA8888, PF::RGBA4444, {0x011C, 0xF806}},
        {PF::RGBA8888, PF::RGB5A1, {0x0887, 0xFC00}},
        {PF::RGB888, PF::RGBA8888, {10, 20, 30, 255, 255, 128, 7, 255}},
        {PF::RGB888, PF::RGB565, {0x08A3, 0xFC00}},
        {PF::RGB888, PF::I8, {18, 152}},
        {PF::RGB888, PF::AI88, {18, 255, 152, 255}},
        {PF::RGB888, PF::RGBA4444, {0x011F, 0xF80F}},
        {PF::RGB888, PF::RGB5A1, {0x0887, 0xFC01}},
        {PF::I8, PF::RGBA8888, {200, 200, 200, 255, 7, 7, 7, 255}},
        {PF::I8, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {PF::I8, PF::RGB565, {0xCE59, 0x0020}},
        {PF::I8, PF::AI88, {200, 255, 7, 255}},
        {PF::I8, PF::RGBA4444, {0xCCCF, 0x000F}},
        {PF::I8, PF::RGB5A1, {0xCE73, 0x0001}},
        {PF::AI88, PF::RGBA8888, {200, 200, 200, 100, 7, 7, 7, 255}},
        {PF::AI88, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {PF::AI88, PF::RGB565, {0xCE59, 0x0020}},
        {PF::AI88, PF::A8, {100, 255}},
        {PF::AI88, PF::I8, {200, 7}},
        {PF::AI88, PF::RGBA4444, {0xCCC6, 0x000F}},
        {PF::AI88, PF::RGB5A1, {0xCE72, 0x0001}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string(formatName(c.from)) + " -> " + formatName(c.to));
        // The last branch takes whatever is not named before it, so a row with a new source format
        // needs its own array and branch here, or it would be fed the AI88 bytes.
        const std::vector<unsigned char>& source = c.from == PF::RGBA8888 ? kRGBA
                                                   : c.from == PF::RGB888 ? kRGB
                                                   : c.from == PF::I8     ? kI8
                                                                          : kAI88;
        unsigned char* out = nullptr;
        // Starting at -1 makes a length that was never written show up: unitsOf then returns an
        // empty list, which matches no row.
        ssize_t outLen = -1;
        const PF result = Texture2D::convertDataToFormat(source.data(), static_cast<ssize_t>(source.size()), c.from,
                                                         c.to, &out, &outLen);
        EXPECT_EQ(result, c.to);
        // This has to stop the test, because the following lines read through the pointer.
        ASSERT_NE(out, nullptr);
        EXPECT_NE(out, source.data()) << "a conversion writes a buffer of its own";
        EXPECT_EQ(unitsOf(c.to, out, outLen), c.expected);
        // The converted buffer belongs to the caller and is given back with free, not delete[].
        std::free(out);
    }
}

// When there is no conversion for a pair, the function returns the source format and hands back
// the input pointer and length. Comparing the returned format with the requested one is therefore
// how a caller learns that nothing was converted. Asking for the format the data already has, or
// for AUTO, takes the same path.
TEST(Texture2DConversionTest, TargetsWithoutAConversionPassTheDataThrough)
{
    const struct
    {
        PF from;
        PF to;
    } cases[] = {
        {PF::RGB888, PF::A8},         {PF::I8, PF::A8},           {PF::RGBA8888, PF::BGRA8888},
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGBA8888, PF::AUTO},   {PF::RGB565, PF::RGBA8888},
        {PF::A8, PF::RGBA8888},       {PF::BGRA8888, PF::RGB888}, {PF::PVRTC4, PF::RGBA8888},
        {PF::AI88, PF::PVRTC4},       {PF::RGB888, PF::BGRA8888}, {PF::I8, PF::I8},
    };
    // Twelve bytes are a whole number of pixels for sizes of 1, 2, 3 and 4 bytes, so no case here
    // depends on how a partial pixel is treated.
    const unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formatName(c.from)) + " -> " + formatName(c.to));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(data, sizeof(data), c.from, c.to, &out, &outLen), c.from);
        // The output is the input array itself, which lives on the stack, so unlike in the
        // converting cases it must not be freed.
        EXPECT_EQ(out, data);
        EXPECT_EQ(outLen, static_cast<ssize_t>(sizeof(data)));
    }
}

// Single pixels worked through by hand, which are easier to follow than the table when a
// conversion breaks, plus an input whose length is not a multiple of the pixel size.
TEST(Texture2DConversionTest, SpotValuesAndPartialPixels)
{
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    uint16_t word = 0;

    const unsigned char rgb[] = {10, 20, 30};
    ASSERT_EQ(Texture2D::convertDataToFormat(rgb, 3, PF::RGB888, PF::RGB565, &out, &outLen), PF::RGB565);
    std::memcpy(&word, out, 2);
    EXPECT_EQ(word, 0x08A3);
    std::free(out);
    ASSERT_EQ(Texture2D::convertDataToFormat(rgb, 3, PF::RGB888, PF::I8, &out, &outLen), PF::I8);
    EXPECT_EQ(out[0], 18);
    std::free(out);

    // Alpha 128 sits right on the one-bit threshold. In four bits it is 128 >> 4 = 8, hence
    // 0xFFF8; in one bit it is 128 >> 7 = 1, hence 0xFFFF, whereas the table's alpha 100 falls to
    // 0.
    const unsigned char halfWhite[] = {255, 255, 255, 128};
    ASSERT_EQ(Texture2D::convertDataToFormat(halfWhite, 4, PF::RGBA8888, PF::RGBA4444, &out, &outLen), PF::RGBA4444);
    std::memcpy(&word, out, 2);
    EXPECT_EQ(word, 0xFFF8);
    std::free(out);
    ASSERT_EQ(Texture2D::convertDataToFormat(halfWhite, 4, PF::RGBA8888, PF::RGB5A1, &out, &outLen), PF::RGB5A1);
    std::memcpy(&word, out, 2);
    EXPECT_EQ(word, 0xFFFF);
    std::free(out);

    // The pixel count is the length over the source's pixel size: a trailing partial pixel is dropped.
    const unsigned char sevenBytes[] = {1, 2, 3, 4, 5, 6, 7};
    // 7 / 3 = 2 whole pixels, which become 2 * 4 = 8 bytes. The seventh byte must not appear in
    // the output.
    ASSERT_EQ(Texture2D::convertDataToFormat(sevenBytes, 7, PF::RGB888, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(outLen, 8);
    EXPECT_EQ(std::vector<unsigned char>(out, out + outLen), (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
    std::free(out);
}

// Sets the format field directly, as an init would.
class FormatProbe : public Texture2D
{
public:
    // Touches neither GL nor the size fields, so names and bit counts of compressed formats can be
    // checked without a context or an upload.
    void setFormat(PF format) { _pixelFormat = format; }
};

// The bit count can be asked for a given format or, without an argument, for the texture's own.
// Both ways are checked, and formats outside the table, including the out-of-range value 99, must
// give 0 instead of reading past it.
TEST(Texture2DFormatTest, NamesAndBitsPerPixel)
{
    auto* texture = new FormatProbe();
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::AUTO), 0u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::NONE), 0u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::RGB888), 24u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::PVRTC2A), 2u);
    // Formats without a table row never make a texture.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::ETC), 0u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(static_cast<PF>(99)), 0u);
    // A texture that was never initialised has no pixel format with a size, so its own bit count
    // is 0 and its description shows name 0 and empty dimensions.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u);
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");

    // Name and bit count are independent: BGRA8888 has 32 bits but no name, and S3TC_DXT1 has
    // neither. A null name in a row is an expected result, not a gap.
    const struct
    {
        PF format;
        const char* name;
        unsigned int bits;
    } cases[] = {{PF::AUTO, nullptr, 0},     {PF::BGRA8888, nullptr, 32}, {PF::RGBA8888, "RGBA8888", 32},
                 {PF::RGB888, "RGB888", 24}, {PF::RGB565, "RGB565", 16},  {PF::A8, "A8", 8},
                 {PF::I8, "I8", 8},          {PF::AI88, "AI88", 16},      {PF::RGBA4444, "RGBA4444", 16},
                 {PF::RGB5A1, "RGB5A1", 16}, {PF::PVRTC4, "PVRTC4", 4},   {PF::PVRTC4A, nullptr, 4},
                 {PF::PVRTC2, "PVRTC2", 2},  {PF::PVRTC2A, nullptr, 2},   {PF::S3TC_DXT1, nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        texture->setFormat(c.format);
        if (c.name)
            EXPECT_STREQ(texture->getStringForFormat(), c.name);
        else
            EXPECT_EQ(texture->getStringForFormat(), nullptr);
        EXPECT_EQ(texture->getBitsPerPixelForFormat(), c.bits);
    }
    texture->release();
}

TEST(Texture2DFormatTest, TheDirectorAppliesThePngPixelFormatDefault)
{
    // Starting from AUTO makes the check meaningful: the RGBA8888 found afterwards can then only
    // have been set while the director was being created.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    Director* director = Director::getInstance();
    // Nothing loads "kite.texture.pixel_format_for_png", so its default "rgba8888" holds.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA8888);
    EXPECT_NE(director->getTextureCache(), nullptr);
    // After the shutdown the instance is looked up with peekInstance, which returns null here;
    // getInstance is the call that creates a director.
    shutdownEngine();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // The default format is static and survives the shutdown, so it is put back for the tests that
    // follow.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
}

// An RGBA8888 image of the given pixels.
Image* rgbaImage(int width, int height, const std::vector<unsigned char>& pixels)
{
    // The caller owns the image and has to release it. A failed init is recorded with EXPECT
    // because the fatal ASSERT macros need a function returning void, so the image is returned
    // either way.
    Image* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false));
    return image;
}

// Adds to the render fixture a reset of the static default alpha format, so a test that changes it
// cannot alter what later tests get from initWithImage, and a small drawing helper.
class GlTexture2DTest : public test::DirectorRenderTestFixture
{
protected:
    void TearDown() override
    {
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        DirectorRenderTestFixture::TearDown();
    }

    // The texture drawn at 1:1 with its bottom-left corner at (x, y).
    void draw(Texture2D* texture, float x, float y)
    {
        // The GL error flag is sticky, so the check after this draw also reports an error left by
        // earlier calls. A failure returns from this helper alone; the calling test goes on to its
        // pixel checks.
        texture->drawAtPoint(Vec2(x, y));
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

// The expected alignment is the largest of 8, 4, 2 and 1 that divides the row's byte count. GL
// assumes rows are padded to the alignment, so a larger one would make it skip bytes that tightly
// packed data does not have. Three RGBA8888 pixels make 12 bytes, which 8 does not divide but 4
// does.
TEST_F(GlTexture2DTest, RowsAreUnpackedWithTheWidestAlignmentThatFits)
{
    const struct
    {
        PF format;
        int width;
        long long alignment;
    } cases[] = {
        {PF::RGBA8888, 3, 4}, // 12 bytes a row
        {PF::RGB888, 3, 1},   // 9
        {PF::A8, 6, 2},       // 6
        {PF::RGBA8888, 2, 8}, // 8
        {PF::RGB565, 1, 2},   // 2
        {PF::RGB888, 4, 4},   // 12
    };
    // One buffer serves all the cases: the largest picture needs 12 * 2 = 24 bytes, and having
    // more data than needed is accepted.
    const std::vector<unsigned char> pixels(64, 0x80);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formatName(c.format)) + " " + std::to_string(c.width) + " wide");
        Texture2D* texture = new Texture2D();
        GlCallRecorder calls;
        ASSERT_TRUE(texture->initWithData(pixels.data(), 64, c.format, c.width, 2, Size()));
        const auto stores = calls.callsTo("glPixelStorei");
        // Exactly one store is expected per init, so the alignment is set once, before the rows
        // are read.
        ASSERT_EQ(stores.size(), 1u);
        EXPECT_EQ(stores[0].args[0], GL_UNPACK_ALIGNMENT);
        EXPECT_EQ(stores[0].args[1], c.alignment);
        texture->release();
    }
}

TEST_F(GlTexture2DTest, OddRowsOfRGB888ComeBackPixelForPixel)
{
    // Three pixels a row make 9-byte rows: any other alignment would shear the second row.
    const unsigned char pixels[] = {
        255, 0,   0, 0, 255, 0,   0,   0, 255, // top row: red, green, blue
        255, 255, 0, 0, 255, 255, 255, 0, 255, // bottom row: yellow, cyan, magenta
    };
    Texture2D* texture = new Texture2D();
    // Nearest filtering is chosen before the upload, so that the pixels read back are single
    // texels and not blends of neighbours.
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PF::RGB888, 3, 2, Size(3, 2)));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGB888);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    // Texture coordinates running to 1 mean the picture fills the whole GL texture, with no
    // padding even though 3 is not a power of two.
    EXPECT_EQ(texture->getMaxS(), 1.f);
    EXPECT_EQ(texture->getMaxT(), 1.f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // Initialising also gives the texture a program for its own draw calls, and it is the shared
    // one from the cache, not a copy.
    ASSERT_NE(texture->getGLProgram(), nullptr);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));

    // The picture covers x 10 to 12 and y 20 to 21. Window y grows upwards, so the top data row is
    // read back at y 21.
    draw(texture, 10, 20);
    // The first data row is the top of the picture.
    expectPixelNear(10, 21, 255, 0, 0, 255);
    expectPixelNear(11, 21, 0, 255, 0, 255);
    expectPixelNear(12, 21, 0, 0, 255, 255);
    expectPixelNear(10, 20, 255, 255, 0, 255);
    expectPixelNear(11, 20, 0, 255, 255, 255);
    expectPixelNear(12, 20, 255, 0, 255, 255);
    // One pixel right of the picture must still be the cleared backdrop, which shows that the draw
    // is not wider than three pixels.
    expectPixelNear(13, 20, 0, 0, 0, 0);
    texture->release();
}

// Follows one image through conversion, upload and drawing for each format. Alpha 136 is 0x88, so
// four bits hold it exactly as 8 * 17, while RGB5A1 keeps just its top bit and shows 255. Formats
// without alpha read back as opaque, and A8 as black with the stored alpha. The intensities come
// from the weighted sum: (299 * 255 + 500) / 1000 = 76 for red and (114 * 255 + 500) / 1000 = 29
// for blue.
TEST_F(GlTexture2DTest, ImagesConvertToTheRequestedFormatAndDrawTheirColours)
{
    // Colours every format can hold exactly (in its channels), over a 2 x 1 picture.
    const std::vector<unsigned char> pixels = {255, 0, 0, 255, 0, 0, 255, 136};
    const struct
    {
        PF format;
        GLenum type;
        unsigned char first[4];
        unsigned char second[4];
    } cases[] = {
        {PF::RGBA8888, GL_UNSIGNED_BYTE, {255, 0, 0, 255}, {0, 0, 255, 136}},
        {PF::RGBA4444, GL_UNSIGNED_SHORT_4_4_4_4, {255, 0, 0, 255}, {0, 0, 255, 136}},
        {PF::RGB5A1, GL_UNSIGNED_SHORT_5_5_5_1, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {PF::RGB565, GL_UNSIGNED_SHORT_5_6_5, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {PF::RGB888, GL_UNSIGNED_BYTE, {255, 0, 0, 255}, {0, 0, 255, 255}},
        // Intensity of red 76, of blue 29.
        {PF::I8, GL_UNSIGNED_BYTE, {76, 76, 76, 255}, {29, 29, 29, 255}},
        {PF::AI88, GL_UNSIGNED_BYTE, {76, 76, 76, 255}, {29, 29, 29, 136}},
        {PF::A8, GL_UNSIGNED_BYTE, {0, 0, 0, 255}, {0, 0, 0, 136}},
    };
    Image* image = rgbaImage(2, 1, pixels);
    for (const auto& c : cases) {
        SCOPED_TRACE(formatName(c.format));
        // All cases draw at the same place, so without clearing, a draw that did nothing could
        // pass on the previous case's pixels.
        glClear(GL_COLOR_BUFFER_BIT);
        Texture2D* texture = new Texture2D();
        texture->setAliasTexParameters();
        GlCallRecorder calls;
        ASSERT_TRUE(texture->initWithImage(image, c.format));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        const auto uploads = calls.callsTo("glTexImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        // The recorder's arguments for glTexImage2D are not at GL's own positions: index 2 holds
        // the pixel type, which GL takes as its eighth parameter.
        EXPECT_EQ(uploads[0].args[2], static_cast<long long>(c.type));
        draw(texture, 0, 0);
        expectPixelNear(0, 0, c.first[0], c.first[1], c.first[2], c.first[3], 1);
        expectPixelNear(1, 0, c.second[0], c.second[1], c.second[2], c.second[3], 1);
        texture->release();
    }
    // The same image is the source for the whole table, so it is released after the loop and not
    // inside it.
    image->release();
}

TEST_F(GlTexture2DTest, TheDefaultAlphaPixelFormatAppliesWhenNoneIsAsked)
{
    Image* image = rgbaImage(1, 1, {255, 255, 255, 255});
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D* texture = new Texture2D();
    // Leaving out the format is what brings the default into play; the image itself is RGBA8888,
    // so getting RGBA4444 proves a conversion took place.
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    // AUTO and NONE keep the image's own format.
    ASSERT_TRUE(texture->initWithImage(image, PF::NONE));
    // The default is still RGBA4444 here, so this shows that an explicit NONE wins over it. It
    // also shows that a texture can be initialised again with another format.
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    texture->release();
    image->release();
}

TEST_F(GlTexture2DTest, ImagesAboveTheMaximumSizeAreRefused)
{
    // Lowers the reported maximum texture size to 4, so pictures of 5 pixels are already too large
    // and the test needs no huge images.
    Configuration::getInstance()->setGPUFacts("test", "test", "OpenGL ES 2.0", "", 4, 8, 0);
    Image* fits = rgbaImage(4, 4, std::vector<unsigned char>(64, 0xFF));
    // Exceeding the limit in one direction is enough, so width and height are tested separately.
    // Five RGBA8888 pixels take 20 bytes.
    Image* wide = rgbaImage(5, 1, std::vector<unsigned char>(20, 0xFF));
    Image* tall = rgbaImage(1, 5, std::vector<unsigned char>(20, 0xFF));
    Texture2D* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    {
        // The recorder's scope covers just the refused calls. A total of 0 means the size is
        // checked before anything reaches GL, so no texture name is generated.
        GlCallRecorder calls;
        EXPECT_FALSE(texture->initWithImage(wide));
        EXPECT_FALSE(texture->initWithImage(tall));
        EXPECT_EQ(calls.total(), 0u);
    }
    EXPECT_EQ(texture->getName(), 0u);
    // A refusal leaves the texture usable: the same object accepts an image of exactly the maximum
    // size.
    EXPECT_TRUE(texture->initWithImage(fits));
    EXPECT_NE(texture->getName(), 0u);
    texture->release();
    fits->release();
    wide->release();
    tall->release();
}

TEST_F(GlTexture2DTest, AFailedUploadIsReported)
{
    // The GPU claims PVRTC, so the image stays compressed; Mesa rejects the upload.
    Configuration::getInstance()->setGPUFacts("test", "test", "OpenGL ES 2.0", "GL_IMG_texture_compression_pvrtc", 2048,
                                              8, 0);
    Image* pvr = new Image();
    ASSERT_TRUE(pvr->initWithImageFile(std::string(KITE_TEST_FIXTURES) + "/images/v3-pvrtc4-64.pvr"));
    // Without this the test could pass or fail for the wrong reason: an image decoded to plain
    // pixels would upload normally and never reach the rejection.
    ASSERT_TRUE(pvr->isCompressed());
    Texture2D* texture = new Texture2D();
    {
        // The captured text is not examined; the report being tested is the false return value.
        test::LogCapture log;
        EXPECT_FALSE(texture->initWithImage(pvr));
    }
    // The size is taken over after a successful upload, so a failed one leaves the initial 0.
    EXPECT_EQ(texture->getPixelsWide(), 0) << "the other fields keep their values";
    texture->release();
    pvr->release();
}

// Covers arguments that must be turned down before any GL call: a compressed format on a GPU that
// lists no extensions, a format without a table row, a null level pointer, and a level count of 0.
TEST_F(GlTexture2DTest, CompressedDataNeedsSomeCompressedFormatSupport)
{
    Configuration::getInstance()->setGPUFacts("test", "test", "OpenGL ES 2.0", "", 2048, 8, 0);
    // An 8 x 8 picture at 4 bits a pixel takes exactly 8 * 8 * 4 / 8 = 32 bytes, so the first
    // refusal cannot be put down to a wrong length.
    const std::vector<unsigned char> block(32, 0);
    Texture2D* texture = new Texture2D();
    GlCallRecorder calls;
    EXPECT_FALSE(texture->initWithData(block.data(), 32, PF::PVRTC4, 8, 8, Size()));
    // Formats without a table row are refused too.
    EXPECT_FALSE(texture->initWithData(block.data(), 32, PF::ETC, 4, 4, Size()));
    EXPECT_FALSE(texture->initWithMipmaps(nullptr, 1, PF::RGBA8888, 1, 1));
    // The level's fields are never filled in, which is fine because a count of 0 has to be refused
    // before any level is looked at.
    _MipmapInfo level;
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PF::RGBA8888, 1, 1));
    EXPECT_EQ(calls.total(), 0u);
    texture->release();
}

TEST_F(GlTexture2DTest, LevelsShorterThanTheirSizeAreRefused)
{
    // A 2 x 2 RGBA8888 picture needs 16 bytes. With one byte less, an upload would make GL read
    // past the end of the buffer, so the length has to be checked first.
    const std::vector<unsigned char> pixels(15, 0xFF);
    Texture2D* texture = new Texture2D();
    GlCallRecorder calls;
    {
        test::LogCapture log;
        EXPECT_FALSE(texture->initWithData(pixels.data(), 15, PF::RGBA8888, 2, 2, Size()));
    }
    EXPECT_EQ(calls.count("glTexImage2D"), 0u);
    EXPECT_EQ(texture->getName(), 0u);
    // No data at all allocates the texture without reading anything.
    EXPECT_TRUE(texture->initWithData(nullptr, 0, PF::RGBA8888, 2, 2, Size()));
    texture->release();
}

TEST_F(GlTexture2DTest, MipmapLevelsUploadWithHalvedSizes)
{
    // Byte counts for 4 x 4, 2 x 2 and 1 x 1 pixels of 4 bytes: 64, 16 and 4. Each side halves
    // from level to level, down to a single pixel.
    const std::vector<unsigned char> level0(4 * 4 * 4, 0x40), level1(2 * 2 * 4, 0x80), level2(4, 0xC0);
    _MipmapInfo levels[3];
    // The address field is a pointer to non-const, hence the casts. The levels refer to the
    // vectors' memory, which therefore has to stay alive until initWithMipmaps returns.
    levels[0].address = const_cast<unsigned char*>(level0.data());
    levels[0].len = static_cast<int>(level0.size());
    levels[1].address = const_cast<unsigned char*>(level1.data());
    levels[1].len = static_cast<int>(level1.size());
    levels[2].address = const_cast<unsigned char*>(level2.data());
    levels[2].len = static_cast<int>(level2.size());
    Texture2D* texture = new Texture2D();
    GlCallRecorder calls;
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    const auto uploads = calls.callsTo("glTexImage2D");
    ASSERT_EQ(uploads.size(), 3u);
    // Index 1 holds a side length here, not the level number found at that position in GL's
    // parameter list.
    EXPECT_EQ(uploads[0].args[1], 4);
    EXPECT_EQ(uploads[1].args[1], 2);
    EXPECT_EQ(uploads[2].args[1], 1);
    const auto stores = calls.callsTo("glPixelStorei");
    ASSERT_EQ(stores.size(), 1u);
    // Rows of 16, 8 and 4 bytes have different widest alignments, yet the alignment is stored once
    // for all levels, and 1 is right for any row length.
    EXPECT_EQ(stores[0].args[1], 1);
    // The filter is one of several parameters set, so the loop searches all the calls. The
    // expected value is the linear one because no aliasing was asked for on this texture. The
    // minifying filter has to be a mipmap filter, or GL would never sample the smaller levels.
    bool mipmapFilter = false;
    for (const auto& call : calls.callsTo("glTexParameteri"))
        mipmapFilter |= call.args[1] == GL_TEXTURE_MIN_FILTER && call.args[2] == GL_LINEAR_MIPMAP_NEAREST;
    EXPECT_TRUE(mipmapFilter);
    texture->release();
}

// The flag is kept on the texture and turned into GL filters at init or when it changes, with a
// different minifying filter once there are mipmaps. The blocks below build on each other's state,
// so their order matters.
TEST_F(GlTexture2DTest, FilteringFollowsTheAntialiasFlag)
{
    // Keeps the two filter settings in call order and leaves out the wrap modes, which init may
    // also set, so that the comparisons below are about filtering alone.
    auto filters = [](const GlCallRecorder& calls) {
        std::vector<std::pair<long long, long long>> set;
        for (const auto& call : calls.callsTo("glTexParameteri")) {
            if (call.args[1] == GL_TEXTURE_MIN_FILTER || call.args[1] == GL_TEXTURE_MAG_FILTER)
                set.emplace_back(call.args[1], call.args[2]);
        }
        return set;
    };
    const unsigned char pixel[4] = {1, 2, 3, 4};
    Texture2D* texture = new Texture2D();
    // There is no GL texture yet, so this call can just set the flag; the next block shows init
    // applying it.
    texture->setAliasTexParameters();
    {
        GlCallRecorder calls;
        ASSERT_TRUE(texture->initWithData(pixel, 4, PF::RGBA8888, 1, 1, Size()));
        EXPECT_EQ(filters(calls), (std::vector<std::pair<long long, long long>>{{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                                                                {GL_TEXTURE_MAG_FILTER, GL_NEAREST}}));
    }
    {
        GlCallRecorder calls;
        texture->setAntiAliasTexParameters();
        // The repeated call must not reach GL: the expected list has one pair of filters, not two.
        texture->setAntiAliasTexParameters();
        EXPECT_EQ(filters(calls), (std::vector<std::pair<long long, long long>>{{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                                                {GL_TEXTURE_MAG_FILTER, GL_LINEAR}}));
    }
    {
        GlCallRecorder calls;
        // Generating mipmaps sets no filter by itself, since the list below holds just the pair
        // from the call that follows. Mipmaps change the minifying filter but not the magnifying
        // one, which has no mipmap variants in GL.
        texture->generateMipmap();
        EXPECT_TRUE(texture->hasMipmaps());
        texture->setAliasTexParameters();
        EXPECT_EQ(filters(calls),
                  (std::vector<std::pair<long long, long long>>{{GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST},
                                                                {GL_TEXTURE_MAG_FILTER, GL_NEAREST}}));
    }
    {
        GlCallRecorder calls;
        // The four values go to the minifying filter, the magnifying filter, wrap S and wrap T, in
        // that order. Repeating wrap modes need power-of-two sides in OpenGL ES 2.0, which this 1
        // x 1 texture has.
        texture->setTexParameters({GL_LINEAR, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
        // Collected without the filter on parameter names, so an additional glTexParameteri call
        // would fail the comparison as well.
        std::vector<std::pair<long long, long long>> set;
        for (const auto& call : calls.callsTo("glTexParameteri"))
            set.emplace_back(call.args[1], call.args[2]);
        EXPECT_EQ(set, (std::vector<std::pair<long long, long long>>{{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                                     {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                                                     {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                                     {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT}}));
    }
    texture->release();
}

TEST_F(GlTexture2DTest, UpdateReplacesARectangleOfTheTexture)
{
    Texture2D* texture = new Texture2D();
    const unsigned char green[4] = {0, 255, 0, 255};
    // Without a GL texture there is nothing to update, so the call reports failure.
    EXPECT_FALSE(texture->updateWithData(green, 0, 0, 1, 1)) << "no GL texture yet";
    texture->setAliasTexParameters();
    const std::vector<unsigned char> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(texture->initWithData(red.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    // Row 1 of the data is the bottom row of the picture.
    EXPECT_TRUE(texture->updateWithData(green, 1, 1, 1, 1));
    draw(texture, 0, 0);
    expectPixelNear(0, 0, 255, 0, 0, 255);
    expectPixelNear(1, 0, 0, 255, 0, 255);
    expectPixelNear(0, 1, 255, 0, 0, 255);
    expectPixelNear(1, 1, 255, 0, 0, 255);

    // The name is saved first because releasing resets the field to 0, and the saved name is
    // needed to ask GL whether the texture was really deleted.
    const GLuint name = texture->getName();
    texture->releaseGLTexture();
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    texture->release();
}

// Whether a texture knows every texel's alpha to be 1: draws may skip blending on it, so a wrong yes
// shows the backdrop wrongly hidden. Every texel is looked at, the last one included.
TEST_F(GlTexture2DTest, OpaqueOnlyWhenEveryTexelIsKnownToBe)
{
    // 4 x 3 pixels of 4 bytes, 48 in all. The smaller formats below use the same buffer and read
    // just its beginning.
    const std::vector<unsigned char> solid(4 * 3 * 4, 255);
    std::vector<unsigned char> lastTranslucent = solid;
    // The last byte is the alpha of the last texel. At 254 it is as close to opaque as possible,
    // so a scan that stops one texel early or tolerates a small difference gives the wrong answer.
    lastTranslucent.back() = 254;
    // Formats without alpha are opaque whatever their data. A8 and RGBA4444 answer no even with
    // all bits set, and so does storage without data: the answer means "known to be opaque", and
    // no is the careful reply when the texels were not examined.
    const struct
    {
        const char* name;
        PF format;
        const unsigned char* data;
        bool opaque;
    } cases[] = {
        {"RGBA8888 all 255", PF::RGBA8888, solid.data(), true},
        {"RGBA8888 last alpha 254", PF::RGBA8888, lastTranslucent.data(), false},
        {"RGBA8888 without data", PF::RGBA8888, nullptr, false},
        {"RGB888", PF::RGB888, solid.data(), true},
        {"RGB565", PF::RGB565, solid.data(), true},
        {"I8", PF::I8, solid.data(), true},
        {"A8 all 255", PF::A8, solid.data(), false},
        {"RGBA4444 all ones", PF::RGBA4444, solid.data(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = new Texture2D();
        ASSERT_TRUE(
            texture->initWithData(c.data, c.data ? static_cast<ssize_t>(solid.size()) : 0, c.format, 4, 3, Size(4, 3)));
        EXPECT_EQ(texture->isOpaque(), c.opaque);
        texture->release();
    }

    // A new picture of a texture that said no is looked at again.
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(lastTranslucent.data(), static_cast<ssize_t>(solid.size()), PF::RGBA8888, 4, 3,
                                      Size(4, 3)));
    ASSERT_TRUE(
        texture->initWithData(solid.data(), static_cast<ssize_t>(solid.size()), PF::RGBA8888, 4, 3, Size(4, 3)));
    EXPECT_TRUE(texture->isOpaque());
    // Updates of opaque texels keep it; one translucent texel, even the last of the rectangle, ends it.
    EXPECT_TRUE(texture->updateWithData(solid.data(), 1, 1, 2, 2));
    EXPECT_TRUE(texture->isOpaque());
    // The offset of 4 * 8 = 32 bytes skips the first eight texels, so the 2 x 2 rectangle is made
    // of texels 8 to 11, and its last one has alpha 254.
    EXPECT_TRUE(texture->updateWithData(lastTranslucent.data() + 4 * 8, 0, 0, 2, 2));
    EXPECT_FALSE(texture->isOpaque());
    EXPECT_TRUE(texture->updateWithData(solid.data(), 0, 0, 2, 2));
    EXPECT_FALSE(texture->isOpaque()) << "the rest is not looked at again";
    // Marked before the new init to show that a full new picture also ends the effect of an
    // earlier draw into the texture.
    texture->markDrawnInto();
    ASSERT_TRUE(
        texture->initWithData(solid.data(), static_cast<ssize_t>(solid.size()), PF::RGBA8888, 4, 3, Size(4, 3)));
    EXPECT_TRUE(texture->isOpaque());
    texture->markDrawnInto();
    EXPECT_FALSE(texture->isOpaque()) << "a frame buffer drew into it";
    texture->release();
}

// The frame benchmarks count the pixel bytes handed to GL per frame from the recorder.
TEST_F(GlTexture2DTest, TheRecorderCountsTheBytesOfEachUpload)
{
    // 256 bytes are more than the largest case needs (48), so both the full upload and the smaller
    // update can read from its start.
    const std::vector<unsigned char> pixels(64 * 4, 0x40);
    const struct
    {
        PF format;
        int width;
        int height;
        size_t bytes;
    } cases[] = {
        {PF::RGBA8888, 4, 3, 48}, {PF::RGB888, 3, 2, 18}, {PF::A8, 8, 2, 16},
        {PF::AI88, 2, 5, 20},     {PF::RGB565, 5, 2, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formatName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        Texture2D* texture = new Texture2D();
        // A recorder per case starts its byte count at zero, so the cases do not add up.
        GlCallRecorder calls;
        ASSERT_TRUE(
            texture->initWithData(pixels.data(), static_cast<ssize_t>(c.bytes), c.format, c.width, c.height, Size()));
        EXPECT_EQ(calls.bytesUploaded(), c.bytes);
        // A rectangle of one pixel less each way: the sub-image's size, not the texture's.
        calls.clear();
        ASSERT_TRUE(texture->updateWithData(pixels.data(), 1, 0, c.width - 1, c.height - 1));
        // Bytes per pixel are recovered from the full size. For the 4 x 3 RGBA8888 case that is 48
        // / 12 = 4, and the 3 x 2 rectangle then counts 4 * 6 = 24 bytes.
        EXPECT_EQ(calls.bytesUploaded(), c.bytes / static_cast<size_t>(c.width * c.height) *
                                             static_cast<size_t>((c.width - 1) * (c.height - 1)));
        texture->release();
    }

    // Storage without pixels uploads nothing, and other threads' calls are not the recorder's.
    GlCallRecorder calls;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The thread is joined before the counts are read, so its call has certainly been made by then
    // and its absence is meaningful.
    std::thread([] { glGetError(); }).join();
    EXPECT_EQ(calls.bytesUploaded(), 0u);
    EXPECT_EQ(calls.count("glGetError"), 0u);
    glDeleteTextures(1, &name);
    // The raw GL calls above bound and deleted a texture behind the state cache's back. Without
    // this, a later bind could be skipped because the cache believes an outdated binding.
    GL::invalidateStateCache();
}

TEST_F(GlTexture2DTest, DrawInRectStretchesAndContentSizeIsInPoints)
{
    const std::vector<unsigned char> pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    Texture2D* texture = new Texture2D();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 8, PF::RGBA8888, 2, 1, Size(2, 1)));
    // Two texels stretched over 8 pixels get 4 each: red covers x 4 to 7 and blue 8 to 11.
    // Sampling on both sides of the edge and just past the rectangle fixes its exact extent.
    texture->drawInRect(Rect(4, 4, 8, 4));
    expectPixelNear(4, 4, 255, 0, 0, 255);
    expectPixelNear(7, 7, 255, 0, 0, 255);
    expectPixelNear(8, 4, 0, 0, 255, 255);
    expectPixelNear(11, 7, 0, 0, 255, 255);
    expectPixelNear(12, 4, 0, 0, 0, 0);

    Texture2D* big = new Texture2D();
    ASSERT_TRUE(big->initWithData(nullptr, 0, PF::A8, 200, 100, Size()));
    // At scale 2, 200 x 100 pixels are 100 x 50 points. The size in pixels must not change with
    // the scale.
    director->setContentScaleFactor(2);
    EXPECT_EQ(big->getContentSizeInPixels(), Size(200, 100));
    EXPECT_EQ(big->getContentSize(), Size(100, 50));
    // Set back to 1 because the scale belongs to the director, not to this texture.
    director->setContentScaleFactor(1);
    EXPECT_EQ(big->getDescription(), "<Texture2D | Name = " + std::to_string(big->getName()) +
                                         " | Dimensions = 200 x 100 | Coordinates = (1.00, 1.00)>");
    big->release();
    texture->release();
}

TEST_F(GlTexture2DTest, ProgramStatesSampleTexturesByObject)
{
    // The shader uses KT_MVPMatrix without declaring it, so the declaration has to be supplied
    // when the program is created.
    const char* vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = KT_MVPMatrix * a_position; }\n";
    const char* fragment =
        "uniform sampler2D u_extra;\nvoid main() { gl_FragColor = texture2D(u_extra, vec2(0.5)); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    const unsigned char pixel[4] = {0, 0, 0, 255};
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixel, 4, PF::RGBA8888, 1, 1, Size()));
    state->setUniformTexture("u_extra", texture);
    state->apply(Mat4::IDENTITY);
    // GL reports the binding of the active unit, so unit 1 is selected first. Finding the texture
    // there shows that apply bound it for the sampler on that unit.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getName());
    // No texture samples name 0.
    state->setUniformTexture("u_extra", static_cast<Texture2D*>(nullptr));
    state->apply(Mat4::IDENTITY);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // The active unit was changed with raw GL calls, so it is put back and the cache is told to
    // forget what it knew.
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();
    texture->release();
}

// Checks the path through the renderer, where a quad command draws by GL name, as opposed to the
// texture's own draw methods.
TEST_F(GlTexture2DTest, ATexturedQuadShowsTheTexturesColours)
{
    initRenderer();
    // Top row red and green, bottom row blue and white.
    Image* image = rgbaImage(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Texture2D* texture = new Texture2D();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithImage(image));
    // The image can go as soon as init returns, since the pixels are in the GL texture by then.
    image->release();

    V3F_C4B_T2F_Quad quad = makeQuad(8, 8, 16, 16, Color4B::WHITE);
    QuadCommand command;
    // The command is given the quad's address and the renderer the command's, so both have to stay
    // in scope until render() has run, and the texture has to live as long as its GL name is used.
    command.init(0, texture->getName(), sharedState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                 BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    // The quad covers 8 to 23 in both directions, so each texel fills 8 x 8 pixels with the edges
    // at 16. The samples lie well inside the four quarters, with the top row at the larger y.
    expectPixelNear(10, 22, 255, 0, 0, 255);
    expectPixelNear(21, 22, 0, 255, 0, 255);
    expectPixelNear(10, 9, 0, 0, 255, 255);
    expectPixelNear(21, 9, 255, 255, 255, 255);
    expectPixelNear(30, 30, 0, 0, 0, 0);
    texture->release();
}

} // namespace

namespace {

// Points font lookup at the test's own configuration, so the tests do not depend on the fonts set
// up on the machine.
class GlTextureTextTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        // Set before the base set-up, so that the variable is in place before anything there could
        // start Fontconfig. The final 1 replaces a value already in the environment.
        setenv("FONTCONFIG_FILE", KITE_TEST_FIXTURES "/fonts/fonts.conf", 1);
        test::DirectorRenderTestFixture::SetUp();
    }
};

TEST_F(GlTextureTextTest, TextBecomesAPremultipliedTextureOfTheRasterisedSize)
{
    Texture2D* texture = new Texture2D();
    // Empty and null text have nothing to rasterise, and both are refused before a GL texture is
    // created.
    EXPECT_FALSE(texture->initWithString("", "DejaVu Sans", 20));
    EXPECT_FALSE(texture->initWithString(nullptr, "DejaVu Sans", 20));
    EXPECT_EQ(texture->getName(), 0u); // nothing reached GL

    ASSERT_TRUE(texture->initWithString("Kite", "DejaVu Sans", 20));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // Without a box the size follows the rasterised glyphs, so the test sets lower bounds and not
    // exact numbers.
    EXPECT_GT(texture->getPixelsWide(), 20);
    EXPECT_GE(texture->getPixelsHigh(), 20);

    // A fixed box gives exactly that size.
    ASSERT_TRUE(texture->initWithString("Kite", "DejaVu Sans", 20, Size(100, 40), TextHAlignment::RIGHT,
                                        TextVAlignment::BOTTOM));
    EXPECT_EQ(texture->getPixelsWide(), 100);
    EXPECT_EQ(texture->getPixelsHigh(), 40);

    // An unknown vertical alignment is refused.
    FontDefinition bad;
    // Font name and size are the ones that worked above, so the alignment value 7 is the one thing
    // that can cause the refusal.
    bad.fontName = "DejaVu Sans";
    bad.fontSize = 20;
    bad.fontAlignmentV = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Kite", bad));
    texture->release();
}

// Text goes through the same default alpha format as images: the test above gets RGBA8888, and
// this one RGBA4444 from the same string and font.
TEST_F(GlTextureTextTest, TheDefaultAlphaFormatConvertsTheText)
{
    // This fixture has no reset of the static default format like the one in GlTexture2DTest, so
    // the test saves the value and restores it itself.
    Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("Kite", "DejaVu Sans", 20));
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    texture->release();
    Texture2D::setDefaultAlphaPixelFormat(saved);
}

} // namespace
