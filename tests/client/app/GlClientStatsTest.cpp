#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TempFolder.h"

namespace {

const char kClientCommand[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;

// The headless client on a bundle whose script switches the statistics on or off over an empty
// scene; the last frame's pixels, top row first, or nothing when the run failed.
std::vector<unsigned char> lastFrame(bool statistics, const std::string& keep = "")
{
    kite::test::TempFolder folder;
    folder.write("bundle/version.txt", "1\n");
    folder.write("bundle/server.xml", "<server/>\n");
    folder.write("bundle/src/main.lua", std::string("local director = kt.Director:getInstance()\n"
                                                    "director:setDisplayStats(") +
                                            (statistics ? "true" : "false") +
                                            ")\n"
                                            "director:runWithScene(kt.Scene:create())\n");
    const std::string shot = keep.empty() ? folder.path() + "shot.png" : keep;
    const std::string cmd = std::string(kClientCommand) + " --headless --size 320x240 --frames 12 --bundle " +
                            folder.path() + "bundle --writable " + folder.path() + "writable --screenshot " + shot +
                            " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, shot.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) || image.width != 320 || image.height != 240)
        return {};
    return pixels;
}

// Lit pixels per row from the bottom, and the rightmost lit column.
struct Ink
{
    std::vector<int> rows = std::vector<int>(240, 0);
    int right = -1;
};

Ink inkOf(const std::vector<unsigned char>& pixels)
{
    Ink ink;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = &pixels[static_cast<size_t>((y * 320 + x) * 4)];
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) {
                ++ink.rows[static_cast<size_t>(239 - y)];
                ink.right = std::max(ink.right, x);
            }
        }
    return ink;
}

TEST(GlClientStatsTest, StatisticsDrawThreeLinesAtTheBottomLeft)
{
    // KITE_STATS_SHOT=path keeps the screenshot to look at.
    const char* keep = std::getenv("KITE_STATS_SHOT");
    const std::vector<unsigned char> on = lastFrame(true, keep ? keep : "");
    ASSERT_FALSE(on.empty()) << "the client run failed";
    const Ink ink = inkOf(on);
    // Three labels 22 points apart from the bottom: frame rate, draw calls, vertices; the glyphs
    // fill rows 9 to 22 of each 32-row cell.
    for (int line = 0; line < 3; ++line) {
        int lit = 0;
        for (int y = line * 22 + 9; y < line * 22 + 23; ++y)
            lit += ink.rows[static_cast<size_t>(y)];
        EXPECT_GT(lit, 40) << "line " << line;
    }
    for (int y = 3 * 22 + 24; y < 240; ++y)
        EXPECT_EQ(ink.rows[static_cast<size_t>(y)], 0) << "nothing above the three lines, row " << y;
    EXPECT_GT(ink.right, 12 * 7) << "a line of several characters";
    EXPECT_LT(ink.right, 12 * 16) << "left part only";

    const std::vector<unsigned char> off = lastFrame(false);
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(inkOf(off).right, -1) << "no statistics, no ink";
}

} // namespace
