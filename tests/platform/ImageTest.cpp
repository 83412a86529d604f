/*
 * Checks that images are recognised, decoded, refused and saved as expected, from fixture files,
 * edited copies of them and raw pixels. Bytes go into an image whose result is kept along with it,
 * and the tests then compare format, size, pixels and mipmap levels. What the decoder returns
 * depends on the global Configuration: the same compressed file is passed through when the GPU
 * reports the extension and unpacked to plain pixels when it does not, so every test sets those
 * facts first and drops them afterwards. A large part feeds in cut files and false headers, which
 * have to fail without reading past the data or trusting the declared sizes. The saving tests
 * write to a temporary folder of their own and decode the result again.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/Configuration.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/PngWriter.h"

using namespace kite;

namespace {

using Bytes = std::vector<unsigned char>;
using PF = PixelFormat;

// Uses EXPECT because gtest's ASSERT macros need a function that returns nothing. A missing file
// is thus reported by name and yields an empty vector.
Bytes fixture(const std::string& name)
{
    std::ifstream in(std::string(KITE_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the left side by value and appends to that copy, so neither operand changes and calls can
// be chained.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Overwrites four bytes, lowest first: 52 becomes 0x34, 0, 0, 0. The range is not checked, so b
// must already hold at + 4 bytes.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The same with the highest byte first, as PNG stores its numbers: 52 becomes 0, 0, 0, 0x34.
void putBE32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Exposes the format detection.
class ProbeImage : public Image
{
public:
    using Image::detectFormat;
};

// Owns one image for the length of a test step.
struct Decoded
{
    // A new image starts with one reference, which the destructor gives up.
    Decoded() : image(new Image()) {}
    explicit Decoded(const Bytes& bytes) : Decoded() { ok = image->initWithImageData(bytes.data(), bytes.size()); }
    ~Decoded() { image->release(); }
    // A copy would release the same image a second time.
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    // Copies the pixels, so the result can be compared or kept after the image is gone. An image
    // without data gives an empty vector.
    Bytes data() const { return Bytes(image->getData(), image->getData() + image->getDataLen()); }
    // Copies one mipmap level; i must be below getNumberOfMipmaps().
    Bytes level(int i) const
    {
        const _MipmapInfo& m = image->getMipmaps()[i];
        return Bytes(m.address, m.address + m.len);
    }
    Image* operator->() const { return image; }

    Image* image;
    // Set only by the constructor that takes bytes. Tests that start from an empty image check the
    // result of the init call instead.
    bool ok = false;
};

Bytes repeat(const Bytes& pixel, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Every test starts from a GPU that takes no compressed format and any texture size.
class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override { gpu(""); }
    // Both settings are global, so they are reset here to keep a test from changing the results of
    // the next.
    void TearDown() override
    {
        Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }
    // May be called again within a test to change the extensions for the decodes that follow. The
    // 4096 is the largest side Image then accepts.
    static void gpu(const char* extensions)
    {
        Configuration::getInstance()->setGPUFacts("test", "test", "test", extensions, 4096, 8, 0);
    }
};

} // namespace

TEST_F(ImageTest, NoBytesDecodeThePlaceholder)
{
    Decoded placeholder;
    // With a null pointer the length is ignored, whatever it says.
    ASSERT_TRUE(placeholder->initWithImageData(nullptr, 12345));
    EXPECT_EQ(placeholder->getWidth(), 80);
    EXPECT_EQ(placeholder->getHeight(), 80);
    EXPECT_EQ(placeholder->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(placeholder->getFileType(), Image::Format::PNG);
    EXPECT_TRUE(placeholder->hasPremultipliedAlpha());
    ASSERT_EQ(placeholder->getDataLen(), 80 * 80 * 4);
    const unsigned char* corner = placeholder->getData();
    EXPECT_EQ(Bytes(corner, corner + 4), (Bytes{0, 0, 0, 0}));
    // Row 40, column 4 of a picture 80 wide, at four bytes a pixel: (40 * 80 + 4) * 4 = 12816.
    const unsigned char* edge = placeholder->getData() + (40 * 80 + 4) * 4;
    EXPECT_EQ(Bytes(edge, edge + 4), (Bytes{6, 149, 203, 255}));

    const unsigned char byte = 0;
    Decoded empty;
    // A real pointer with no bytes is a failure and does not bring up the placeholder.
    EXPECT_FALSE(empty->initWithImageData(&byte, 0));
}

TEST_F(ImageTest, DetectsFormatsByMagicAndLength)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        Image::Format format;
    };
    Bytes pvr2(52, 0);
    // Version 2 has its magic at the end of the header, in bytes 44 to 47, so a file must be long
    // enough to hold the 52 bytes before it can be recognised.
    std::memcpy(pvr2.data() + 44, "PVR!", 4);
    Bytes pvr3(52, 0);
    // Version 3 starts with its magic; written lowest byte first it reads P, V, R, 3.
    put32(pvr3, 0, 0x03525650);
    const Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes pkm = fixture("etc1-8x4.pkm");
    // Cut to the 16 header bytes, which are enough for detection without any blocks.
    pkm.resize(16);
    // Several formats appear twice, once at the shortest length that is recognised and once a byte
    // below it, to pin the exact limit.
    const Case cases[] = {
        {"PNG signature and one more byte", Bytes(pngSignature) + Bytes{0}, Image::Format::PNG},
        {"PNG signature alone", pngSignature, Image::Format::UNKNOWN},
        {"JPEG in 4 bytes", {0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
        {"JPEG in 5 bytes", {0xFF, 0xD8, 0, 0, 0}, Image::Format::JPG},
        {"little-endian TIFF", {'I', 'I', 42, 0, 0}, Image::Format::TIFF},
        {"big-endian TIFF", {'M', 'M', 0, 42, 0}, Image::Format::TIFF},
        {"WEBP", fixture("header.webp"), Image::Format::WEBP},
        {"PVR v2 in 52 bytes", pvr2, Image::Format::PVR},
        {"PVR v2 in 51 bytes", Bytes(pvr2.begin(), pvr2.end() - 1), Image::Format::UNKNOWN},
        {"PVR v3", pvr3, Image::Format::PVR},
        {"PKM header", pkm, Image::Format::ETC},
        {"PKM header cut", Bytes(pkm.begin(), pkm.end() - 1), Image::Format::UNKNOWN},
        {"DDS", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"KTX", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"anything else", {1, 2, 3, 4, 5, 6}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap, because images are reference counted and go away through release().
        ProbeImage* probe = new ProbeImage();
        EXPECT_EQ(probe->detectFormat(c.bytes.data(), c.bytes.size()), c.format);
        probe->release();
    }
}

TEST_F(ImageTest, WebpIsDetectedAndRefused)
{
    Decoded webp(fixture("header.webp"));
    EXPECT_FALSE(webp.ok);
    // The file type is set even though decoding fails, so a caller can tell a refused format from
    // unknown bytes.
    EXPECT_EQ(webp->getFileType(), Image::Format::WEBP);
}

TEST_F(ImageTest, DecodesPngColourTypes)
{
    struct Case
    {
        const char* file;
        PF format;
        int width;
        int height;
        bool premultiplied;
        Bytes pixels;
    };
    // Pixel (x, y) is 32x, 32y, 16(x + y) and opaque: (3, 2) gives 96, 64, 80, 255. The largest
    // value is 32 * 7 = 224, so nothing overflows a byte. Both the plain and the interlaced file
    // must give this same picture.
    Bytes gradient;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            gradient.insert(gradient.end(), {static_cast<unsigned char>(32 * x), static_cast<unsigned char>(32 * y),
                                             static_cast<unsigned char>(16 * (x + y)), 255});
    // RGBA pictures come out premultiplied: at alpha 128 a full 255 turns into 128, and a fully
    // transparent pixel into four zeros. Grey with alpha keeps its values as stored, two bytes a
    // pixel, and is reported as not premultiplied.
    const Case cases[] = {
        {"palette-trns.png", PF::RGBA8888, 4, 1, true, {128, 64, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0, 16, 32, 48, 255}},
        {"grey-alpha.png", PF::AI88, 2, 1, false, {100, 200, 50, 255}},
        {"rgb16.png", PF::RGB888, 2, 2, false, {10, 20, 30, 200, 100, 50, 1, 2, 3, 4, 5, 6}},
        {"grey1.png", PF::I8, 8, 1, false, {0, 255, 0, 255, 255, 0, 0, 255}},
        {"gradient.png", PF::RGBA8888, 8, 8, true, gradient},
        {"gradient-interlaced.png", PF::RGBA8888, 8, 8, true, gradient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Decoded png(fixture(c.file));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png->getFileType(), Image::Format::PNG);
        EXPECT_EQ(png->getRenderFormat(), c.format);
        EXPECT_EQ(png->getWidth(), c.width);
        EXPECT_EQ(png->getHeight(), c.height);
        EXPECT_EQ(png->hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(png.data(), c.pixels);
    }
}

TEST_F(ImageTest, FormatFactsComeFromThePixelFormatTable)
{
    Decoded greyAlpha(fixture("grey-alpha.png"));
    ASSERT_TRUE(greyAlpha.ok);
    EXPECT_EQ(greyAlpha->getBitPerPixel(), 16);
    EXPECT_TRUE(greyAlpha->hasAlpha());
    EXPECT_FALSE(greyAlpha->isCompressed());

    Decoded grey(fixture("grey1.png"));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey->getBitPerPixel(), 8);
    EXPECT_FALSE(grey->hasAlpha());

    // An image that was never loaded reports no bits and no alpha instead of the facts of a real
    // format.
    Decoded empty;
    EXPECT_EQ(empty->getBitPerPixel(), 0);
    EXPECT_FALSE(empty->hasAlpha());
}

TEST_F(ImageTest, DecodesJpeg)
{
    Decoded flat(fixture("flat.jpg"));
    ASSERT_TRUE(flat.ok);
    EXPECT_EQ(flat->getFileType(), Image::Format::JPG);
    EXPECT_EQ(flat->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(flat->getWidth(), 16);
    EXPECT_EQ(flat->getHeight(), 16);
    EXPECT_FALSE(flat->hasPremultipliedAlpha());
    ASSERT_EQ(flat->getDataLen(), 16 * 16 * 3);
    const Bytes rgb = flat.data();
    // Steps over whole RGB pixels. JPEG is lossy, so a flat colour may be off by a little.
    for (size_t i = 0; i < rgb.size(); i += 3) {
        EXPECT_NEAR(rgb[i], 200, 3);
        EXPECT_NEAR(rgb[i + 1], 100, 3);
        EXPECT_NEAR(rgb[i + 2], 50, 3);
    }

    Decoded grey(fixture("grey.jpg"));
    ASSERT_TRUE(grey.ok);
    // Grey JPEGs stay at one byte a pixel and are not widened to RGB.
    EXPECT_EQ(grey->getRenderFormat(), PF::I8);
    ASSERT_EQ(grey->getDataLen(), 16 * 16);
    for (unsigned char v : grey.data())
        EXPECT_NEAR(v, 128, 2);
}

TEST_F(ImageTest, DecodesTiffWithAssociatedAlpha)
{
    Decoded tiff(fixture("row.tif"));
    ASSERT_TRUE(tiff.ok);
    EXPECT_EQ(tiff->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(tiff->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(tiff->hasPremultipliedAlpha());
    EXPECT_EQ(tiff->getWidth(), 4);
    EXPECT_EQ(tiff->getHeight(), 1);
    // Colours already multiplied by alpha, compared with a tolerance of one for rounding.
    const Bytes expected = {128, 64, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0, 16, 32, 48, 255};
    const Bytes pixels = tiff.data();
    ASSERT_EQ(pixels.size(), expected.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_NEAR(pixels[i], expected[i], 1) << "byte " << i;

    Decoded rgb(fixture("strip-last.tif"));
    ASSERT_TRUE(rgb.ok);
    // A picture without alpha is still given as RGBA, with 255 filled in.
    EXPECT_EQ(rgb.data(), (Bytes{10, 20, 30, 255, 200, 100, 50, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(ImageTest, TiffWhosePixelsCannotBeReadFails)
{
    // The directory is intact, the strip is cut: the file opens, the raster read fails.
    Bytes cut = fixture("strip-last.tif");
    cut.resize(cut.size() - 4);
    Decoded tiff(cut);
    EXPECT_FALSE(tiff.ok);
    // After a failed read no half-filled buffer may be left in the image.
    EXPECT_EQ(tiff->getData(), nullptr);
}

TEST_F(ImageTest, DecodesTga)
{
    struct Case
    {
        const char* file;
        PF format;
        int width;
        int height;
        Bytes pixels;
    };
    const Bytes square = {10, 20, 30, 200, 100, 50, 1, 2, 3, 4, 5, 6};
    // The expected grey pixels are taken from the file itself, after its 18-byte header.
    const Bytes grey = fixture("type3-8.tga");
    // Alpha is not multiplied in here, unlike PNG: the 32-bit row keeps 255, 128, 0 at alpha 128,
    // and a transparent pixel keeps its green. Packed and unpacked files of the same square must
    // agree.
    const Case cases[] = {
        {"type2-24.tga", PF::RGB888, 2, 2, square},
        {"type10-24.tga", PF::RGB888, 2, 2, square},
        {"type2-32.tga", PF::RGBA8888, 4, 1, {255, 128, 0, 128, 0, 0, 255, 255, 0, 255, 0, 0, 16, 32, 48, 255}},
        {"type3-8.tga", PF::I8, 2, 2, Bytes(grey.begin() + 18, grey.end())},
        {"type2-16.tga", PF::RGB5A1, 2, 1, {0x1F, 0x80, 0xE0, 0x03}},
        {"id-topleft-32.tga", PF::RGBA8888, 2, 2, {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"colormap-24.tga", PF::RGB888, 2, 1, {10, 20, 30, 40, 50, 60}},
        {"rle-run.tga", PF::RGB888, 4, 1, repeat({10, 20, 30}, 4)},
        {"rle-mixed.tga", PF::RGB888, 3, 2, Bytes{1, 2, 3, 4, 5, 6} + repeat({7, 8, 9}, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Decoded tga(fixture(c.file));
        ASSERT_TRUE(tga.ok);
        EXPECT_EQ(tga->getFileType(), Image::Format::TGA);
        EXPECT_EQ(tga->getRenderFormat(), c.format);
        EXPECT_EQ(tga->getWidth(), c.width);
        EXPECT_EQ(tga->getHeight(), c.height);
        EXPECT_FALSE(tga->hasPremultipliedAlpha());
        EXPECT_EQ(tga.data(), c.pixels);
    }

    // A grey picture of 16 bits reads as a TGA but has no texture format.
    Bytes greyAlpha = fixture("type3-8.tga");
    // Byte 16 of the header is the number of bits per pixel.
    greyAlpha[16] = 16;
    // The 2 x 2 picture now needs 8 bytes of pixels instead of 4. With them present, the refusal
    // is due to the format and not to missing data.
    greyAlpha.insert(greyAlpha.end(), {0, 0, 0, 0});
    Decoded refused(greyAlpha);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused->getData(), nullptr);
}

TEST_F(ImageTest, PvrVersion2UncompressedLevels)
{
    Decoded pvr(fixture("v2-rgba8888.pvr"));
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getFileType(), Image::Format::PVR);
    EXPECT_EQ(pvr->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(pvr->getWidth(), 2);
    EXPECT_EQ(pvr->getHeight(), 2);
    // Version 2 images take this from the global setting, which is off here and turned on further
    // down.
    EXPECT_FALSE(pvr->hasPremultipliedAlpha());
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 2);
    // Level 0 shares its start with the image data; it is not a separate copy.
    EXPECT_EQ(pvr->getMipmaps()[0].address, pvr->getData());
    EXPECT_EQ(pvr.level(0), (Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160}));
    // Each level halves the sides, so 2 x 2 is followed by a single pixel of four bytes.
    EXPECT_EQ(pvr.level(1), (Bytes{1, 2, 3, 4}));

    Image::setPVRImagesHavePremultipliedAlpha(true);
    Decoded premultiplied(fixture("v2-rgba8888.pvr"));
    ASSERT_TRUE(premultiplied.ok);
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
}

TEST_F(ImageTest, PvrVersion2NeedsPowerOfTwoSizesWithoutNpotSupport)
{
    Bytes pvr = fixture("v2-rgba8888.pvr");
    put32(pvr, 8, 3); // width 3
    // Header plus 3 * 2 pixels of four bytes. The length field at 20 is changed to match, so the
    // odd width is the one thing left to object to.
    pvr.resize(52 + 3 * 2 * 4);
    put32(pvr, 20, 3 * 2 * 4);
    {
        Decoded withNpot(pvr);
        EXPECT_TRUE(withNpot.ok);
    }
    Configuration::destroyInstance(); // no GPU facts: no NPOT support
    Decoded withoutNpot(pvr);
    EXPECT_FALSE(withoutNpot.ok);
}

TEST_F(ImageTest, PvrBgraNeedsTheExtension)
{
    Bytes v2 = fixture("v2-rgba8888.pvr");
    // Byte 16 holds the pixel type in version 2.
    v2[16] = 0x1A;
    Bytes v3 = fixture("v3-rgba8888.pvr");
    // Offset 8 holds the pixel format in version 3; lowest byte first this spells b, g, r, a.
    put32(v3, 8, 0x61726762);
    {
        Decoded a(v2), b(v3);
        EXPECT_FALSE(a.ok);
        EXPECT_FALSE(b.ok);
    }
    // The same bytes are decoded again, so the extension alone makes the difference.
    gpu("GL_IMG_texture_format_BGRA888");
    Decoded a(v2), b(v3);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a->getRenderFormat(), PF::BGRA8888);
    EXPECT_EQ(b->getRenderFormat(), PF::BGRA8888);
}

TEST_F(ImageTest, PvrtcIsDecodedInSoftwareWithoutSupport)
{
    Decoded v2(fixture("v2-pvrtc4.pvr"));
    ASSERT_TRUE(v2.ok);
    EXPECT_EQ(v2->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(v2->getNumberOfMipmaps(), 4);
    // Four bytes a pixel at sides 8, 4, 2, 1: 256, 64, 16 and 4 bytes.
    for (int i = 0, side = 8; i < 4; ++i, side /= 2)
        EXPECT_EQ(v2->getMipmaps()[i].len, side * side * 4) << "level " << i;

    Decoded v3(fixture("v3-pvrtc4-64.pvr"));
    ASSERT_TRUE(v3.ok);
    EXPECT_EQ(v3->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(v3->getNumberOfMipmaps(), 7);
    EXPECT_EQ(v3->getData(), v3->getMipmaps()[0].address);
    EXPECT_EQ(v3->getDataLen(), 64 * 64 * 4);
    for (int i = 0, side = 64; i < 7; ++i, side /= 2) {
        EXPECT_EQ(v3->getMipmaps()[i].len, side * side * 4) << "level " << i;
        // Compared with all earlier levels, so no two decoded levels may share a buffer.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(v3->getMipmaps()[i].address, v3->getMipmaps()[j].address);
    }
}

TEST_F(ImageTest, PvrtcPassesThroughWithSupport)
{
    gpu("GL_IMG_texture_compression_pvrtc");
    const Bytes file = fixture("v3-pvrtc4-64.pvr");
    Decoded pvr(file);
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PF::PVRTC4A);
    EXPECT_TRUE(pvr->isCompressed());
    EXPECT_EQ(pvr->getBitPerPixel(), 4);
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 7);
    // At 4 bits a pixel 64 x 64 takes 64 * 64 / 2 = 2048 bytes. From 8 x 8 down a level stays at
    // 32 bytes, because PVRTC has a minimum of 2 x 2 blocks of 8 bytes; 4 x 4 would otherwise come
    // to 8.
    const int sizes[] = {2048, 512, 128, 32, 32, 32, 32};
    int offset = 0;
    for (int i = 0; i < 7; ++i) {
        // The levels lie one behind the other in one buffer, so every address is the start plus
        // the sizes before it.
        EXPECT_EQ(pvr->getMipmaps()[i].address, pvr->getData() + offset);
        EXPECT_EQ(pvr->getMipmaps()[i].len, sizes[i]);
        offset += sizes[i];
    }
    // Passing through means that the bytes after the 52-byte header are handed on unchanged.
    EXPECT_EQ(pvr.data(), Bytes(file.begin() + 52, file.end()));
}

TEST_F(ImageTest, PvrVersion3Levels)
{
    Decoded pvr(fixture("v3-rgba8888.pvr"));
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PF::RGBA8888);
    // The global setting is off here, so for version 3 this comes from the file.
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());
    EXPECT_EQ(pvr->getWidth(), 4);
    EXPECT_EQ(pvr->getHeight(), 1);
    // 4 x 1 goes to 2 x 1 and 1 x 1: a side stops at 1 while the other is still halved, which
    // gives 16, 8 and 4 bytes.
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 3);
    EXPECT_EQ(pvr.level(0), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(pvr.level(1), (Bytes{101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(pvr.level(2), (Bytes{201, 202, 203, 204}));

    Decoded many(fixture("v3-many-levels.pvr"));
    ASSERT_TRUE(many.ok);
    // The number of levels is limited to MIPMAP_MAX.
    EXPECT_EQ(many->getNumberOfMipmaps(), Image::MIPMAP_MAX);

    Decoded etc(fixture("v3-etc1.pvr"));
    ASSERT_TRUE(etc.ok);
    // Without ETC support the blocks are unpacked to RGB, three bytes a pixel.
    EXPECT_EQ(etc->getRenderFormat(), PF::RGB888);
    ASSERT_EQ(etc->getNumberOfMipmaps(), 2);
    EXPECT_EQ(etc.level(0), Bytes(8 * 8 * 3, 2));
    EXPECT_EQ(etc.level(1), Bytes(4 * 4 * 3, 255));
}

TEST_F(ImageTest, PvrVersion3RefusesCompressedFormatsItCannotShow)
{
    Bytes dxt = fixture("v3-rgba8888.pvr");
    // Version 3 keeps its pixel format in two words at 8 and 12. A zero upper word means a
    // numbered compressed format instead of channel letters.
    put32(dxt, 8, 7);
    put32(dxt, 12, 0);
    // The GPU does report S3TC, so the refusal does not come from a missing extension.
    gpu("GL_EXT_texture_compression_s3tc");
    Decoded pvr(dxt);
    EXPECT_FALSE(pvr.ok);
}

TEST_F(ImageTest, DecodesPkm)
{
    Decoded halves(fixture("etc1-8x4.pkm"));
    ASSERT_TRUE(halves.ok);
    EXPECT_EQ(halves->getFileType(), Image::Format::ETC);
    EXPECT_EQ(halves->getRenderFormat(), PF::RGB888);
    EXPECT_TRUE(halves->hasPremultipliedAlpha());
    Bytes expected;
    // Every row is four dark pixels from the left block and four white ones from the right, which
    // would show blocks placed in the wrong order.
    for (int y = 0; y < 4; ++y)
        expected = expected + repeat({2, 2, 2}, 4) + repeat({255, 255, 255}, 4);
    EXPECT_EQ(halves.data(), expected);

    Decoded odd(fixture("etc1-6x6.pkm"));
    ASSERT_TRUE(odd.ok);
    EXPECT_EQ(odd->getWidth(), 6);
    // Blocks are 4 x 4, so a 6 x 6 picture is stored as 8 x 8. The result must hold 6 * 6 * 3 =
    // 108 bytes, with the padding cut off.
    EXPECT_EQ(odd.data(), Bytes(6 * 6 * 3, 255));
}

TEST_F(ImageTest, DecodesDdsInSoftware)
{
    Decoded dxt1(fixture("dxt1-4x4.dds"));
    ASSERT_TRUE(dxt1.ok);
    EXPECT_EQ(dxt1->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(dxt1->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(dxt1->hasPremultipliedAlpha());
    ASSERT_EQ(dxt1->getNumberOfMipmaps(), 1);
    EXPECT_EQ(dxt1.data(), repeat({162, 0, 81, 255}, 16));

    Decoded dxt5(fixture("dxt5-8x8.dds"));
    ASSERT_TRUE(dxt5.ok);
    ASSERT_EQ(dxt5->getNumberOfMipmaps(), 2);
    // Unpacked levels share one buffer: 256 bytes for 8 x 8 and 64 for 4 x 4, 320 in all.
    EXPECT_EQ(dxt5->getDataLen(), 8 * 8 * 4 + 4 * 4 * 4);
    EXPECT_EQ(dxt5.level(0), repeat({248, 0, 0, 255}, 64));
    // The red stays at 248 under zero alpha, as the decoder does not multiply it in.
    EXPECT_EQ(dxt5.level(1), repeat({248, 0, 0, 0}, 16));
    EXPECT_EQ(dxt5->getMipmaps()[1].address, dxt5->getData() + 256);

    Bytes unknownCode = fixture("dxt1-4x4.dds");
    // Offset 84 holds the four-letter code of the compression.
    std::memcpy(unknownCode.data() + 84, "ABCD", 4);
    // Room for a full 16-byte block after the 128-byte header, so the length is not what decides
    // here.
    unknownCode.resize(128 + 16);
    Decoded unknown(unknownCode);
    ASSERT_TRUE(unknown.ok);
    // An unknown code is accepted but gives 4 * 4 * 4 zero bytes.
    EXPECT_EQ(unknown.data(), Bytes(64, 0));
}

TEST_F(ImageTest, PassesDdsThroughWithSupport)
{
    gpu("GL_EXT_texture_compression_s3tc");
    const Bytes file = fixture("dxt5-8x8.dds");
    Decoded dds(file);
    ASSERT_TRUE(dds.ok);
    EXPECT_EQ(dds->getRenderFormat(), PF::S3TC_DXT5);
    ASSERT_EQ(dds->getNumberOfMipmaps(), 2);
    // 8 x 8 is four blocks of 16 bytes, and 4 x 4 is one block.
    EXPECT_EQ(dds->getMipmaps()[0].len, 64);
    EXPECT_EQ(dds->getMipmaps()[1].address, dds->getData() + 64);
    EXPECT_EQ(dds->getMipmaps()[1].len, 16);
    EXPECT_EQ(dds.data(), Bytes(file.begin() + 128, file.end()));
}

TEST_F(ImageTest, DecodesKtx)
{
    Decoded rgb(fixture("atc-rgb-4x4.ktx"));
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(rgb->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(rgb.data(), repeat({248, 4, 248, 255}, 16));

    Decoded interpolated(fixture("atc-interp-8x8.ktx"));
    ASSERT_TRUE(interpolated.ok);
    ASSERT_EQ(interpolated->getNumberOfMipmaps(), 2);
    EXPECT_EQ(interpolated.level(0), repeat({248, 4, 248, 255}, 64));
    EXPECT_EQ(interpolated.level(1), repeat({248, 4, 248, 255}, 16));

    gpu("GL_AMD_compressed_ATC_texture");
    const Bytes file = fixture("atc-interp-8x8.ktx");
    Decoded passed(file);
    ASSERT_TRUE(passed.ok);
    EXPECT_EQ(passed->getRenderFormat(), PF::ATC_INTERPOLATED_ALPHA);
    ASSERT_EQ(passed->getNumberOfMipmaps(), 2);
    // The fixed header, this file's 8 bytes of key-value data and the 4-byte size that precedes
    // the first level.
    const size_t firstLevel = 64 + 8 + 4;
    EXPECT_EQ(passed.data(), Bytes(file.begin() + firstLevel, file.end()));
    EXPECT_EQ(passed->getMipmaps()[0].len, 64);
    // The 4-byte size of the second level stays in the buffer, so its pixels start at 68 and not
    // at 64. Code that walks passed-through KTX data has to use the mipmap addresses.
    EXPECT_EQ(passed->getMipmaps()[1].address, passed->getData() + 64 + 4);
    EXPECT_EQ(passed->getMipmaps()[1].len, 16);
}

TEST_F(ImageTest, UnwrapsNswfGzipAndKtz)
{
    Decoded bare(fixture("palette-trns.png"));
    Decoded wrapped(fixture("nswf-gzip-png.bin"));
    ASSERT_TRUE(wrapped.ok);
    // The type is that of the picture inside, not of the wrapping.
    EXPECT_EQ(wrapped->getFileType(), Image::Format::PNG);
    EXPECT_EQ(wrapped.data(), bare.data());

    Decoded greyAlpha(fixture("grey-alpha.png"));
    Decoded ktz(fixture("ktz-png.bin"));
    ASSERT_TRUE(ktz.ok);
    EXPECT_EQ(ktz->getRenderFormat(), PF::AI88);
    EXPECT_EQ(ktz.data(), greyAlpha.data());
}

TEST_F(ImageTest, ScrambledKtzLeavesTheCallersBytesAlone)
{
    std::ifstream in(std::string(KITE_TEST_FIXTURES) + "/ktz/scrambled.ktz", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also stops the test when the fixture cannot be read, as an empty buffer would prove nothing.
    ASSERT_GT(original.size(), 16u);
    Bytes bytes = original;
    Decoded image(bytes);
    EXPECT_FALSE(image.ok); // the payload is text, not a picture
    // The decoder gets a pointer to this buffer and has to do its unscrambling on memory of its
    // own.
    EXPECT_EQ(bytes, original);
}

TEST_F(ImageTest, NswfOffsetAndLengthStayInsideTheBuffer)
{
    const Bytes good = fixture("nswf-gzip-png.bin");
    struct Case
    {
        const char* name;
        uint32_t offset;
        uint32_t length;
    };
    // The stream starts right after the 16-byte wrapper header, so 16 + streamLength is the exact
    // file size.
    const uint32_t streamLength = static_cast<uint32_t>(good.size() - 16);
    // The third case is built to slip past 32-bit arithmetic: 0xFFFFFFF0 + 0x20 wraps to 16, so
    // the sum equals the exact file size. In the fourth, 16 + 0xFFFFFFFF wraps to 15, which also
    // looks small enough.
    const Case cases[] = {
        {"length one past the end", 16, streamLength + 1},
        {"offset past the end", static_cast<uint32_t>(good.size()) + 1, 1},
        {"sum wraps in 32 bits", 0xFFFFFFF0u, 0x20u + streamLength},
        {"offset wraps back to the stream", 16, 0xFFFFFFFFu},
        {"zero length", 16, 0},
        {"stream cut short", 16, streamLength - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        // The offset is at byte 4 and the length at byte 8; all other bytes stay good.
        put32(bytes, 4, c.offset);
        put32(bytes, 8, c.length);
        Decoded image(bytes);
        EXPECT_FALSE(image.ok);
    }
    // Eleven bytes: the length field is cut after three of its four bytes, so it cannot be read at
    // all.
    Decoded headerOnly(Bytes{'N', 'S', 'W', 'F', 16, 0, 0, 0, 1, 0, 0});
    EXPECT_FALSE(headerOnly.ok);
}

TEST_F(ImageTest, RawData)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Decoded raw;
    // The length of 999 is far more than the buffer holds. The size is worked out from 2 * 2 * 4 =
    // 16 instead, which is why the call succeeds and gives 16 bytes.
    ASSERT_TRUE(raw->initWithRawData(pixels.data(), 999, 2, 2, 8, false));
    EXPECT_EQ(raw->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(raw->getFileType(), Image::Format::UNKNOWN);
    EXPECT_FALSE(raw->hasPremultipliedAlpha());
    EXPECT_EQ(raw.data(), pixels);

    Decoded premultiplied;
    ASSERT_TRUE(premultiplied->initWithRawData(pixels.data(), 16, 1, 1, 8, true));
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());

    Decoded zero, negative, huge;
    EXPECT_FALSE(zero->initWithRawData(pixels.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(negative->initWithRawData(pixels.data(), 16, -2, 2, 8, false));
    // 65536 * 65536 * 4 is 2^34, which becomes 0 in 32 bits and would pass for a tiny picture.
    EXPECT_FALSE(huge->initWithRawData(pixels.data(), 16, 65536, 65536, 8, false));
}

TEST_F(ImageTest, ReadsFilesByPath)
{
    const std::string path = std::string(KITE_TEST_FIXTURES) + "/images/grey-alpha.png";
    Decoded image;
    ASSERT_TRUE(image->initWithImageFile(path));
    // An absolute path is kept as it was given.
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getRenderFormat(), PF::AI88);

    Decoded threaded;
    ASSERT_TRUE(threaded->initWithImageFileThreadSafe(path));
    EXPECT_EQ(threaded->getFilePath(), path);

    Decoded missing;
    EXPECT_FALSE(missing->initWithImageFile(std::string(KITE_TEST_FIXTURES) + "/images/missing.png"));
}

TEST_F(ImageTest, RelativeNamesGoThroughTheSearchPaths)
{
    const std::string folder = std::string(KITE_TEST_FIXTURES) + "/images/";
    FileUtils::getInstance()->addSearchPath(folder, true);
    Decoded image;
    // The results are stored first and checked after the search path is gone. A failed ASSERT
    // leaves the test at once and would otherwise carry the path into later tests.
    const bool ok = image->initWithImageFile("rle-run.tga");
    Decoded missing;
    const bool missingOk = missing->initWithImageFile("missing.png");
    FileUtils::destroyInstance();

    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFilePath(), folder + "rle-run.tga");
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_FALSE(missingOk);
    // A file that is not found leaves the path empty.
    EXPECT_EQ(missing->getFilePath(), "");
}

// ---- bad input ----------------------------------------------------------------------------------

namespace {

// Formats that must refuse every cut of their file. PVR files may keep the levels they hold in
// whole before the cut.
const char* const kStrictFiles[] = {
    "palette-trns.png", "grey-alpha.png",    "rgb16.png",       "grey1.png",          "gradient-interlaced.png",
    "flat.jpg",         "grey.jpg",          "strip-last.tif",  "type2-24.tga",       "type2-32.tga",
    "type3-8.tga",      "id-topleft-32.tga", "colormap-24.tga", "etc1-8x4.pkm",       "etc1-6x6.pkm",
    "dxt1-4x4.dds",     "dxt5-8x8.dds",      "atc-rgb-4x4.ktx", "atc-interp-8x8.ktx", "nswf-gzip-png.bin",
    "ktz-png.bin",      "type10-24.tga",     "rle-mixed.tga",
};

// Here a cut may still decode, as long as the levels that remain are complete.
const char* const kLenientFiles[] = {
    "v2-rgba8888.pvr", "v2-pvrtc4.pvr", "v3-rgba8888.pvr", "v3-pvrtc4-64.pvr", "v3-etc1.pvr", "v3-many-levels.pvr",
};

} // namespace

TEST_F(ImageTest, EveryCutOfAStrictFileFails)
{
    for (const char* file : kStrictFiles) {
        SCOPED_TRACE(file);
        const Bytes whole = fixture(file);
        // Starts at 1 because an empty input is covered separately, and stops before the full
        // length, which is valid.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            // Heap copies of the exact length, so a read past the end shows under the address sanitizer.
            Decoded image(Bytes(whole.begin(), whole.begin() + cut));
            EXPECT_FALSE(image.ok) << "cut at " << cut;
        }
    }
}

TEST_F(ImageTest, CutPvrFilesKeepOnlyWholeLevels)
{
    for (const char* file : kLenientFiles) {
        SCOPED_TRACE(file);
        const Bytes whole = fixture(file);
        Decoded full(whole);
        ASSERT_TRUE(full.ok);
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            Decoded image(Bytes(whole.begin(), whole.begin() + cut));
            // A refused cut is fine too; the checks below apply to what was accepted.
            if (!image.ok)
                continue;
            EXPECT_LE(image->getNumberOfMipmaps(), full->getNumberOfMipmaps()) << "cut at " << cut;
            // Levels that were kept must equal those of the full file, so no level may be partly
            // filled or shifted.
            for (int i = 0; i < image->getNumberOfMipmaps(); ++i)
                EXPECT_EQ(image.level(i), full.level(i)) << "cut at " << cut << ", level " << i;
            // An image without a level list has nothing to compare by level, so its data must at
            // least have the full length.
            if (image->getNumberOfMipmaps() == 0) {
                EXPECT_EQ(image->getDataLen(), full->getDataLen()) << "cut at " << cut;
            }
        }
    }
}

TEST_F(ImageTest, CutTiffOnlyLosesTagsItCanDoWithout)
{
    // This file keeps optional colour tags after its pixels: losing those still shows the picture.
    const Bytes whole = fixture("row.tif");
    Decoded full(whole);
    ASSERT_TRUE(full.ok);
    int decoded = 0;
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        Decoded image(Bytes(whole.begin(), whole.begin() + cut));
        if (image.ok) {
            ++decoded;
            EXPECT_EQ(image.data(), full.data()) << "cut at " << cut;
        }
    }
    // Guards against a decoder that accepts nearly any cut: fewer than half of them may succeed.
    EXPECT_LT(decoded, static_cast<int>(whole.size()) / 2);
}

TEST_F(ImageTest, HostileHeadersFailWithoutHugeAllocations)
{
    struct Case
    {
        const char* name;
        const char* file;
        // Edits a fresh copy of the named fixture in place, so the cases do not affect one
        // another.
        std::function<void(Bytes&)> change;
    };
    const auto pngSize = [](Bytes& b, uint32_t width, uint32_t height) {
        putBE32(b, 16, width);
        putBE32(b, 20, height);
        // The CRC covers the chunk type at 12 and the 13 header bytes after it, 17 in all, and is
        // stored at 29. It is renewed so that the decoder gets as far as the size instead of
        // stopping at a bad checksum.
        putBE32(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
    };
    const auto jpegSize = [](Bytes& b, unsigned int width, unsigned int height) {
        // Skips the two start bytes, and ends early enough that b[i + 8] is still inside the
        // buffer.
        for (size_t i = 2; i + 9 < b.size(); ++i) {
            // Markers of a baseline and an extended frame header. Two bytes of length and one of
            // precision follow, then the height and the width, highest byte first.
            if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1)) {
                b[i + 5] = static_cast<unsigned char>(height >> 8);
                b[i + 6] = static_cast<unsigned char>(height);
                b[i + 7] = static_cast<unsigned char>(width >> 8);
                b[i + 8] = static_cast<unsigned char>(width);
                return;
            }
        }
        // Without this a fixture with another kind of frame would stay unchanged and the case
        // would test nothing.
        FAIL() << "no frame header";
    };
    const Case cases[] = {
        {"PNG of 1,000,000 x 1,000,000", "gradient.png", [&](Bytes& b) { pngSize(b, 1000000, 1000000); }},
        {"PNG of 2^31 - 1 pixels wide", "gradient.png", [&](Bytes& b) { pngSize(b, 0x7FFFFFFF, 1); }},
        {"PNG with a bad chunk CRC", "gradient.png", [](Bytes& b) { b[29] ^= 0xFF; }},
        {"JPEG of 65,500 x 65,500", "flat.jpg", [&](Bytes& b) { jpegSize(b, 65500, 65500); }},
        {"JPEG of zero width", "flat.jpg", [&](Bytes& b) { jpegSize(b, 0, 16); }},
        // Under the pixel byte limit but over the default side ceiling.
        {"JPEG of 16,385 x 16", "flat.jpg", [&](Bytes& b) { jpegSize(b, 16385, 16); }},
        // Declares 750 MB of pixels in a hundred bytes: the decoder stops at the end of the data
        // instead of padding every row.
        {"JPEG of 16,000 squared cut short", "flat.jpg",
         [&](Bytes& b) {
             jpegSize(b, 16000, 16000);
             // Takes away the end of the picture data while the header stays whole.
             b.resize(b.size() - 40);
         }},
        {"TIFF of 100,000 x 1", "strip-last.tif",
         [](Bytes& b) {
             // The directory starts at 8 with a 2-byte count, and its entries are 12 bytes long:
             // tag, type, count, value. The first entry therefore has its type at 12 and its value
             // at 18, the second at 24 and 30. Type 4 is a 32-bit number, as 100,000 does not fit
             // in 16 bits.
             b[12] = 4;
             put32(b, 18, 100000);
             b[24] = 4;
             put32(b, 30, 1);
         }},
        {"TIFF of 100,000 x 100,000", "strip-last.tif",
         [](Bytes& b) {
             // The first two directory entries, width and height, become longs of 100,000.
             b[12] = 4;
             put32(b, 18, 100000);
             b[24] = 4;
             put32(b, 30, 100000);
         }},
        {"PVR v2 PVRTC of 2^31 - 1 squared", "v2-pvrtc4.pvr",
         [](Bytes& b) {
             // Version 2 stores the height at 4 and the width at 8.
             put32(b, 4, 0x7FFFFFFF);
             put32(b, 8, 0x7FFFFFFF);
         }},
        {"PVR v2 of 2^32 - 1 wide", "v2-rgba8888.pvr", [](Bytes& b) { put32(b, 8, 0xFFFFFFFF); }},
        {"PVR v3 RGBA8888 whose level size wraps in 64 bits", "v3-rgba8888.pvr",
         [](Bytes& b) {
             // 2^60 + 4 pixels: 2^65 + 128 bits, which would wrap to one 16-byte level.
             put32(b, 24, 536903681);
             // Version 3 stores the height at 24 and the width at 28. The fixture does hold 16
             // bytes for its first level, so a wrapped size would look right.
             put32(b, 28, 2147352580);
         }},
        {"PVR v2 of zero height", "v2-rgba8888.pvr", [](Bytes& b) { put32(b, 4, 0); }},
        {"PVR v2 unknown pixel type", "v2-rgba8888.pvr", [](Bytes& b) { b[16] = 0x14; }},
        {"PVR v3 PVRTC of 2^31 - 1 squared", "v3-pvrtc4-64.pvr",
         [](Bytes& b) {
             put32(b, 24, 0x7FFFFFFF);
             put32(b, 28, 0x7FFFFFFF);
         }},
        {"PVR v3 metadata past the end", "v3-rgba8888.pvr", [](Bytes& b) { put32(b, 48, 0xFFFFFFFF); }},
        {"PVR v3 metadata filling the file", "v3-rgba8888.pvr", [](Bytes& b) { put32(b, 48, b.size() - 52); }},
        {"PVR v3 unknown pixel format", "v3-rgba8888.pvr", [](Bytes& b) { put32(b, 8, 0x12345678); }},
        {"PKM of 65,532 x 65,532", "etc1-6x6.pkm",
         [](Bytes& b) {
             // Width and height stand in the header twice, rounded up to whole blocks at 8 and 10
             // and as used at 12 and 14. Both pairs become 0xFFFC = 65532, a multiple of 4, so
             // they agree with each other.
             for (int i : {8, 10})
                 b[i] = 0xFF, b[i + 1] = 0xFC;
             for (int i : {12, 14})
                 b[i] = 0xFF, b[i + 1] = 0xFC;
         }},
        {"DDS of 2^32 - 1 squared", "dxt1-4x4.dds",
         [](Bytes& b) {
             put32(b, 12, 0xFFFFFFFF);
             put32(b, 16, 0xFFFFFFFF);
         }},
        {"DDS of 65,536 x 65,536 with one block", "dxt1-4x4.dds",
         [](Bytes& b) {
             // The blocks alone would take 16384 * 16384 * 8 = 2^31 bytes, and the pixel count of
             // 2^32 becomes 0 in 32 bits.
             put32(b, 12, 65536);
             put32(b, 16, 65536);
         }},
        {"DDS with more levels than data", "dxt1-4x4.dds", [](Bytes& b) { put32(b, 28, 1000); }},
        {"DDS of zero size", "dxt1-4x4.dds",
         [](Bytes& b) {
             put32(b, 12, 0);
             put32(b, 16, 0);
         }},
        {"KTX key-value data past the end", "atc-rgb-4x4.ktx", [](Bytes& b) { put32(b, 60, 0xFFFFFFF0); }},
        {"KTX of 2^31 squared", "atc-rgb-4x4.ktx",
         [](Bytes& b) {
             // Width and height are at 36 and 40.
             put32(b, 36, 0x80000000);
             put32(b, 40, 0x80000000);
         }},
        {"KTX with more levels than data", "atc-interp-8x8.ktx", [](Bytes& b) { put32(b, 56, 3); }},
        {"KTX of an unknown format at 2^15 squared with no data", "atc-rgb-4x4.ktx",
         [](Bytes& b) {
             // The format at 28 matches no decoder. At four bytes a pixel these sides would ask
             // for 2^32 bytes, so the refusal must come before any such buffer is made.
             put32(b, 28, 0x1234);
             put32(b, 36, 0x8000);
             put32(b, 40, 0x8000);
         }},
        {"KTX of an unknown format", "atc-rgb-4x4.ktx", [](Bytes& b) { put32(b, 28, 0x1234); }},
        {"KTX of zero width", "atc-rgb-4x4.ktx", [](Bytes& b) { put32(b, 36, 0); }},
        {"KTX of zero height", "atc-rgb-4x4.ktx", [](Bytes& b) { put32(b, 40, 0); }},
        {"DDS of zero width", "dxt1-4x4.dds", [](Bytes& b) { put32(b, 16, 0); }},
        {"DDS of zero height", "dxt1-4x4.dds", [](Bytes& b) { put32(b, 12, 0); }},

        {"TGA of 32,767 squared", "type2-32.tga",
         [](Bytes& b) { b[12] = 0xFF, b[13] = 0x7F, b[14] = 0xFF, b[15] = 0x7F; }},
        {"TGA run-length of 32,767 squared", "type10-24.tga",
         [](Bytes& b) {
             // Width at 12 and height at 14, lowest byte first, both 0x7FFF. At four bytes a pixel
             // that is 4,294,705,156 bytes, just under 2^32.
             b[12] = 0xFF, b[13] = 0x7F, b[14] = 0xFF, b[15] = 0x7F;
             // Raises the depth from 24 to 32 bits to reach that size in a run-length file, whose
             // packed length says little about the picture.
             b[16] = 32;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = fixture(c.file);
        c.change(bytes);
        Decoded image(bytes);
        EXPECT_FALSE(image.ok);
    }
}

TEST_F(ImageTest, SidesAboveTheGpuMaximumAreRefused)
{
    // The fixture's GPU takes 4,096 pixels a side.
    ASSERT_EQ(Image::getMaxImageSide(), 4096);
    // A writable array, since mkdtemp replaces the X's in place.
    char folder[] = "/tmp/kite-image-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/wide.png";
    // The limit itself is still allowed, one more is not.
    for (int width : {4096, 4097}) {
        SCOPED_TRACE(width);
        // One row of RGB, so the width alone reaches the limit.
        const Bytes pixels(static_cast<size_t>(width) * 3, 0x40);
        ASSERT_TRUE(PngWriter::write(path, pixels.data(), width, 1, false));
        std::ifstream in(path, std::ios::binary);
        Decoded png(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        EXPECT_EQ(png.ok, width == 4096);

        // An uncompressed grey TGA built by hand: type 3, height 1, 8 bits. The width goes in
        // lowest byte first, so 4097 is 0x01, 0x10.
        Bytes tga(18, 0);
        tga[2] = 3;
        tga[12] = static_cast<unsigned char>(width & 0xFF);
        tga[13] = static_cast<unsigned char>(width >> 8);
        tga[14] = 1;
        tga[16] = 8;
        tga.resize(tga.size() + static_cast<size_t>(width), 0x40);
        Decoded grey(tga);
        EXPECT_EQ(grey.ok, width == 4096);
    }
    // The file has to go first, because rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(folder);

    Configuration::destroyInstance();
    EXPECT_EQ(Image::getMaxImageSide(), Image::kDefaultMaxImageSide) << "before the GPU is known";
}

TEST_F(ImageTest, PvrLevelCountIsCapped)
{
    Bytes pvr = fixture("v3-many-levels.pvr");
    // The level count is at 44; the largest possible value must be lowered to the cap and not
    // looped over.
    put32(pvr, 44, 0xFFFFFFFF);
    Decoded image(pvr);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), Image::MIPMAP_MAX);

    // Version 2 walks the levels until the data ends: 1 x 1 levels of 4 bytes, 20 of them.
    Bytes v2 = fixture("v2-rgba8888.pvr");
    put32(v2, 4, 1);
    put32(v2, 8, 1);
    v2.resize(52 + 20 * 4);
    // The data length has to match the new levels, since the walk is bounded by it.
    put32(v2, 20, 20 * 4);
    Decoded walked(v2);
    ASSERT_TRUE(walked.ok);
    EXPECT_EQ(walked->getNumberOfMipmaps(), Image::MIPMAP_MAX);
}

// ---- saving -------------------------------------------------------------------------------------

namespace {

// Gives each test an empty folder of its own, so that entries() lists exactly what the saves left
// behind.
class ImageSaveTest : public ImageTest
{
protected:
    void SetUp() override
    {
        // The base sets the GPU facts, which the decodes in these tests depend on.
        ImageTest::SetUp();
        char pattern[] = "/tmp/kite-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // entries() returns finished copies of the names, so the folder is not being read while
        // files are removed from it.
        for (const std::string& name : entries())
            std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
        ImageTest::TearDown();
    }
    // Leaves out the two dot entries. The order is whatever readdir gives, and a folder that
    // cannot be opened counts as empty.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    // A file that cannot be read gives an empty vector, which then fails to decode.
    static Bytes readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string dir;
};

// 3 x 2 premultiplied RGBA: opaque colours, one half-transparent pixel, one transparent.
const Bytes kPremultiplied = {255, 0,  0, 255, 0, 255, 0, 255, 0,  0,  255, 255,
                              64,  32, 0, 128, 0, 0,   0, 0,   10, 20, 30,  255};

} // namespace

// Saving divides the colours by alpha and loading multiplies them again. The pixel 64, 32, 0 at
// alpha 128 is stored with a red of about 64 * 255 / 128 = 127.5 and returns as 64, give or take
// one.
TEST_F(ImageSaveTest, PngRoundTripKeepsPremultipliedPixels)
{
    Decoded source;
    ASSERT_TRUE(source->initWithRawData(kPremultiplied.data(), 24, 3, 2, 8, true));
    const std::string path = dir + "/out.png";
    ASSERT_TRUE(source->saveToFile(path, false));

    Decoded loaded(readFile(path));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(loaded->getWidth(), 3);
    EXPECT_EQ(loaded->getHeight(), 2);
    const Bytes pixels = loaded.data();
    ASSERT_EQ(pixels.size(), kPremultiplied.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_NEAR(pixels[i], kPremultiplied[i], 1) << "byte " << i;
    // No temporary or second file may remain next to the result.
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

TEST_F(ImageSaveTest, PngAsRgbDropsAlpha)
{
    Decoded source;
    ASSERT_TRUE(source->initWithRawData(kPremultiplied.data(), 24, 3, 2, 8, true));
    // Upper case on purpose: the ending is matched without regard to case.
    const std::string path = dir + "/out.PNG";
    ASSERT_TRUE(source->saveToFile(path, true));
    Decoded loaded(readFile(path));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded->getRenderFormat(), PF::RGB888);
    // Alpha is dropped without dividing it out, so the half-transparent pixel stays 64, 32, 0 and
    // the transparent one turns black. The exact values also show that the file is not a JPEG.
    EXPECT_EQ(loaded.data(), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 64, 32, 0, 0, 0, 0, 10, 20, 30}));

    Decoded rgb(fixture("rgb16.png"));
    const std::string rgbPath = dir + "/rgb.png";
    // The source has no alpha to begin with, so the flag makes no difference to its pixels.
    ASSERT_TRUE(rgb->saveToFile(rgbPath, false));
    Decoded rgbLoaded(readFile(rgbPath));
    EXPECT_EQ(rgbLoaded.data(), rgb.data());
}

TEST_F(ImageSaveTest, JpegRoundTrip)
{
    Decoded flat(fixture("flat.jpg"));
    ASSERT_TRUE(flat.ok);
    const std::string path = dir + "/out.jpg";
    ASSERT_TRUE(flat->saveToFile(path, false));
    Decoded loaded(readFile(path));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded->getFileType(), Image::Format::JPG);
    EXPECT_EQ(loaded->getRenderFormat(), PF::RGB888);
    const Bytes a = flat.data(), b = loaded.data();
    ASSERT_EQ(a.size(), b.size());
    // The picture is compressed a second time, so small differences are allowed.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 2) << "byte " << i;

    // RGBA is written without its alpha.
    Decoded source;
    ASSERT_TRUE(source->initWithRawData(kPremultiplied.data(), 24, 3, 2, 8, true));
    // A name without any ending is written as JPEG.
    ASSERT_TRUE(source->saveToFile(dir + "/rgba", false));
    Decoded rgba(readFile(dir + "/rgba"));
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba->getFileType(), Image::Format::JPG);
    EXPECT_EQ(rgba->getWidth(), 3);
}

TEST_F(ImageSaveTest, PngAnywhereInTheNameChoosesPng)
{
    Decoded source;
    ASSERT_TRUE(source->initWithRawData(kPremultiplied.data(), 24, 3, 2, 8, true));
    const std::string path = dir + "/a.png.jpg";
    ASSERT_TRUE(source->saveToFile(path, false));
    Decoded loaded(readFile(path));
    EXPECT_EQ(loaded->getFileType(), Image::Format::PNG);
}

TEST_F(ImageSaveTest, RefusesOtherFormatsAndUnwritablePaths)
{
    Decoded grey(fixture("grey-alpha.png"));
    // Grey with alpha is two bytes a pixel, which the writer does not take.
    EXPECT_FALSE(grey->saveToFile(dir + "/grey.png", false));
    Decoded empty;
    // An image with no pixels cannot be saved either.
    EXPECT_FALSE(empty->saveToFile(dir + "/empty.png", false));

    Decoded source;
    ASSERT_TRUE(source->initWithRawData(kPremultiplied.data(), 24, 3, 2, 8, true));
    EXPECT_FALSE(source->saveToFile(dir + "/missing/out.png", false));
    EXPECT_FALSE(source->saveToFile(dir + "/missing/out.jpg", false));
    // None of the refused calls may leave a file behind, not even an empty one.
    EXPECT_TRUE(entries().empty());
}
