/*
 * Writes a small image into a fresh temporary folder and decodes it again with libpng's simplified
 * API, so the writer is judged by an independent reader. The decoder converts what it reads to
 * four channels, which lets one loop compare both RGB and RGBA output. The failure tests look at
 * the return value, the error text and what is left on disk. The fixture makes the folder before
 * each test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/PngWriter.h"

using namespace kite;

namespace {

struct Decoded
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> rgba; // top row first
};

bool decode(const std::string& path, Decoded& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The file's own format has to be read before the request for RGBA below overwrites it.
    // PNG_IMAGE_SIZE depends on that request too, so the buffer is sized only afterwards.
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    image.format = PNG_FORMAT_RGBA;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class PngWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "kite-png-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real name only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // rmdir takes only an empty folder, so a test that leaves a file under another name has to
        // add it here.
        for (const char* name : {"rgba.png", "rgb.png"})
            std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

} // namespace

TEST_F(PngWriterTest, WritesRgbaAndRgbThatReadBackPixelForPixel)
{
    const int w = 5, h = 3;
    for (bool alpha : {true, false}) {
        const int channels = alpha ? 4 : 3;
        std::vector<unsigned char> pixels(size_t(w) * h * channels);
        // Rows step by 80, columns by 40 and channels by 7, so swapped channels or flipped rows
        // change the bytes. Sums wrap at 256: y 2, x 4, c 3 gives 341, stored as 85.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    pixels[(size_t(y) * w + x) * channels + c] = static_cast<unsigned char>(y * 80 + x * 40 + c * 7);
        const std::string path = dir + (alpha ? "/rgba.png" : "/rgb.png");
        std::string error;
        ASSERT_TRUE(PngWriter::write(path, pixels.data(), w, h, alpha, &error)) << error;

        Decoded decoded;
        ASSERT_TRUE(decode(path, decoded)) << path;
        EXPECT_EQ(decoded.width, w);
        EXPECT_EQ(decoded.height, h);
        EXPECT_EQ(decoded.hasAlpha, alpha);
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) {
            for (int c = 0; c < 4; ++c) {
                // An RGB file has no alpha, and libpng fills it in as 255 when asked for RGBA.
                const int expected = c < channels ? pixels[size_t(i) * channels + c] : 255;
                wrong += decoded.rgba[size_t(i) * 4 + c] == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << (alpha ? "RGBA" : "RGB");
    }
}

TEST_F(PngWriterTest, UnwritablePathsFailWithAReason)
{
    const unsigned char pixel[4] = {1, 2, 3, 4};
    // Opening fails for a different reason each time: no parent folder, a folder in the file's
    // place, an empty name.
    const std::string paths[] = {dir + "/missing/sub/x.png", dir, ""};
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_FALSE(PngWriter::write(path, pixel, 1, 1, true, &error)) << path;
        EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    }
    EXPECT_FALSE(exists(dir + "/missing"));
    // Callers that want no message may leave it out.
    EXPECT_FALSE(PngWriter::write(dir + "/missing/x.png", pixel, 1, 1, true));
}

TEST_F(PngWriterTest, BadPixelBuffersAreRefusedWithoutAFile)
{
    const unsigned char pixel[4] = {1, 2, 3, 4};
    struct Case
    {
        const unsigned char* pixels;
        int w, h;
    };
    // Each case has a single fault, so one check cannot hide behind another.
    const Case cases[] = {{nullptr, 1, 1}, {pixel, 0, 1}, {pixel, 1, 0}, {pixel, -1, 1}, {pixel, 1, -3}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PngWriter::write(dir + "/rgba.png", c.pixels, c.w, c.h, true, &error)) << c.w << "x" << c.h;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(exists(dir + "/rgba.png"));
    }
}

// A device that takes no bytes: the failure shows when the buffered bytes are written, whether that is
// while encoding (a big image) or only when the file is flushed (a small one). The device itself stays.
TEST_F(PngWriterTest, WriteErrorsAreReportedNotSwallowed)
{
    struct stat before;
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    for (int side : {1, 512}) {
        std::vector<unsigned char> pixels(size_t(side) * side * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 2654435761u >> 13); // poorly compressible
        std::string error;
        EXPECT_FALSE(PngWriter::write("/dev/full", pixels.data(), side, side, true, &error)) << side;
        EXPECT_FALSE(error.empty());
        struct stat after;
        // A writer that deletes its output after an error must spare a device node, so the path is
        // looked up again.
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
    }
}
