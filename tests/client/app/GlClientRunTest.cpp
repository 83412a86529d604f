#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/app/ClientRun.h"
#include "support/ClosedPort.h"
#include "support/TempFolder.h"

using kite::test::PngPicture;
using kite::test::readPng;

namespace {

std::string tempDir()
{
    char tmpl[] = "/tmp/kite-client-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? dir : "";
}

// What the client writes to stderr, and its exit status; environment: assignments put before the
// program ("NAME=value ").
kite::test::Shot runClientSeeing(const std::string& args, const std::string& environment = "")
{
    kite::test::TempFolder folder;
    return kite::test::runShell(environment + std::string(KITE_CLIENT_PATH) + " " + args, "/dev/null",
                                folder.path() + "err.txt");
}

int runClient(const std::string& args)
{
    return runClientSeeing(args).exitCode;
}

// One run of a copy of the demo bundle, its update server silent, with a fresh writable folder
// that also takes the screenshot; the folder goes when the run does.
struct DemoRun
{
    std::string dir = tempDir();
    std::string shot = dir + "/shot.png";
    // The launcher's check is still waiting when these short runs end, so a failed update (which
    // fails a headless run) never comes.
    kite::test::SilentPort silent;

    DemoRun()
    {
        if (dir.empty() || silent.port() == 0) {
            dir.clear();
            return;
        }
        std::filesystem::copy(KITE_SOURCE_DIR "/demo/bundle", dir + "/bundle",
                              std::filesystem::copy_options::recursive);
        std::string xml = kite::test::readText(dir + "/bundle/server.xml");
        const std::string to = std::to_string(silent.port());
        for (const char* port : {"7000", "7001"}) {
            for (size_t at = xml.find(port); at != std::string::npos; at = xml.find(port, at + to.size()))
                xml.replace(at, 4, to);
        }
        std::ofstream(dir + "/bundle/server.xml", std::ios::trunc) << xml;
    }
    ~DemoRun()
    {
        if (dir.empty())
            return;
        // The launcher leaves its update folder and settings behind.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    int run(const std::string& args) const
    {
        return runClient("--bundle " + dir + "/bundle --writable " + dir + "/writable " + args + " --screenshot " +
                         shot);
    }
};

TEST(GlClientRunTest, HeadlessRunWritesAScreenshotOfTheRequestedSize)
{
    DemoRun demo;
    ASSERT_FALSE(demo.dir.empty());
    // Still on the launcher when the frames are done: the run did not reach the game.
    ASSERT_EQ(demo.run("--headless --frames 3 --size 160x96"), 3);

    const PngPicture picture = readPng(demo.shot);
    ASSERT_TRUE(picture.read) << demo.shot;
    EXPECT_EQ(picture.width, 160u);
    EXPECT_EQ(picture.height, 96u);
    const std::vector<unsigned char>& pixels = picture.pixels;
    // The demo opens on its launcher, whose background fills the corners of any window.
    for (const size_t corner : {size_t{0}, size_t{159}, size_t{95u * 160u}, size_t{95u * 160u + 159u}}) {
        EXPECT_EQ(pixels[corner * 4], 40) << corner;
        EXPECT_EQ(pixels[corner * 4 + 1], 24) << corner;
        EXPECT_EQ(pixels[corner * 4 + 2], 60) << corner;
    }
    for (size_t i = 3; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;
}

// At the default size the launcher shows its background, the progress track and a line of text.
TEST(GlClientRunTest, HeadlessRunShowsTheLauncher)
{
    DemoRun demo;
    ASSERT_FALSE(demo.dir.empty());
    ASSERT_EQ(demo.run("--headless --frames 2"), 3);
    const PngPicture picture = readPng(demo.shot);
    ASSERT_TRUE(picture.read) << demo.shot;
    const std::vector<unsigned char>& pixels = picture.pixels;
    size_t background = 0;
    size_t track = 0;
    size_t text = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (r == 40 && g == 24 && b == 60)
            ++background;
        else if ((r == 70 && g == 60 && b == 90) || (r == 240 && g == 170 && b == 40))
            ++track;
        else if (r > 120 && g > 120 && b > 120)
            ++text;
    }
    const size_t total = pixels.size() / 4;
    EXPECT_GT(background, total / 2);
    EXPECT_GT(track, total / 100);
    EXPECT_GT(text, 20u);
}

// A window under whatever video driver the environment gives (the tests use SDL's offscreen one).
TEST(GlClientRunTest, WindowedRunWritesAScreenshot)
{
    DemoRun demo;
    ASSERT_FALSE(demo.dir.empty());
    ASSERT_EQ(demo.run("--frames 2 --size 64x48"), 0);
    const PngPicture picture = readPng(demo.shot);
    ASSERT_TRUE(picture.read) << demo.shot;
    EXPECT_EQ(picture.width, 64u);
    EXPECT_EQ(picture.height, 48u);
}

TEST(GlClientRunTest, BadArgumentsAndMissingBundleExitNonZero)
{
    EXPECT_EQ(runClient("--frames nope"), 2);
    EXPECT_EQ(runClient("--bundle /nonexistent/bundle --headless --frames 1"), 2);
    // A file where a folder belongs is refused before anything starts.
    const std::string dir = tempDir();
    const std::string file = dir + "/game.zip";
    std::fclose(std::fopen(file.c_str(), "w"));
    EXPECT_EQ(runClient("--bundle " + file + " --headless --frames 1"), 2);
    EXPECT_EQ(runClient("--bundle " KITE_SOURCE_DIR "/demo/bundle --writable " + file + " --headless --frames 1"), 2);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(runClient("--help"), 0);
}

// A bundle of its own: a scene with no background and a white label in the middle.
std::string writeLabelBundle(const std::string& dir)
{
    const std::string bundle = dir + "/bundle";
    std::filesystem::create_directories(bundle + "/src");
    std::ofstream(bundle + "/server.xml") << "<server/>\n";
    std::ofstream(bundle + "/src/main.lua")
        << "local scene = kt.Scene:create()\n"
           "local label = kt.Label:createWithSystemFont('OPAQUE', 'DejaVu Sans', 40)\n"
           "label:setPosition(80, 48)\n"
           "scene:addChild(label)\n"
           "kt.Director:getInstance():runWithScene(scene)\n";
    return bundle;
}

// Each check refuses its command line before the first frame, saying why, and makes nothing.
TEST(GlClientRunTest, StartUpChecksRefuseBeforeTheFirstFrame)
{
    const std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    const std::string bundle = writeLabelBundle(dir);
    std::filesystem::create_directories(dir + "/locked");
    std::filesystem::permissions(dir + "/locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::ofstream(dir + "/file") << "x";
    std::filesystem::create_directories(dir + "/folder.png");
    struct Case
    {
        std::string environment;
        std::string args;
        int exitCode;
        const char* says;
        std::string notMade; // a path the refusal must not have made, or empty
    };
    const std::string head = "--bundle " + bundle + " --headless --frames 2 ";
    const std::string writableFolder = dir + "/w";
    const std::string writable = " --writable " + writableFolder;
    const Case cases[] = {
        {"", head + "--writable " + bundle + "/saves", 2, "must lie outside the bundle", bundle + "/saves"},
        {"", head + "--writable " + dir, 2, "must lie outside the bundle", ""},
        // No --writable: the default folder under XDG_DATA_HOME, which is a file here.
        {"XDG_DATA_HOME=" + dir + "/file ", head, 2, "cannot be made", ""},
        {"", head + writable + " --screenshot " + dir + "/shot.jpg", 2, "must be a file name ending in .png",
         writableFolder},
        {"", head + writable + " --screenshot " + dir + "/none/shot.png", 2, "does not exist", writableFolder},
        {"", head + writable + " --screenshot " + dir + "/locked/shot.png", 2, "cannot be written to", writableFolder},
        {"", head + writable + " --screenshot " + dir + "/folder.png", 2, "is a folder", writableFolder},
        {"", head + writable + " --size 16384x16384", 2, "the largest size it accepts is ", writableFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Root writes anywhere: the locked folder only refuses others.
        if (geteuid() == 0 && c.args.find("/locked/") != std::string::npos)
            continue;
        // Each case starts without it, so a case that makes it is the one that fails.
        std::filesystem::remove_all(writableFolder);
        const kite::test::Shot outcome = runClientSeeing(c.args, c.environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("script error"), std::string::npos) << outcome.err;
        if (!c.notMade.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.notMade)) << c.notMade;
        }
    }
    std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
}

// A screenshot is the picture a window shows: opaque, the label over the clear colour, even where
// the scene draws no background.
TEST(GlClientRunTest, AScreenshotWithoutBackgroundIsOpaque)
{
    const std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    const std::string bundle = writeLabelBundle(dir);
    const std::string shot = dir + "/shot.png";
    ASSERT_EQ(runClient("--bundle " + bundle + " --writable " + dir +
                        "/w --headless --frames 3 --size 160x96 "
                        "--screenshot " +
                        shot),
              0);
    const PngPicture picture = readPng(shot);
    ASSERT_TRUE(picture.read) << shot;
    EXPECT_FALSE(picture.alpha) << "saved without an alpha channel";
    const std::vector<unsigned char>& pixels = picture.pixels;
    size_t white = 0;
    size_t black = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
        white += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200 ? 1 : 0;
        black += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
    }
    EXPECT_GT(white, 100u) << "the label";
    EXPECT_GT(black, pixels.size() / 4 / 2) << "the clear colour around it";
    std::filesystem::remove_all(dir);
}

} // namespace
