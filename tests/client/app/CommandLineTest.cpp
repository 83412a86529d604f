#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/CommandLine.h"

namespace {

struct ParseCase
{
    std::vector<std::string> args;
    bool ok;
    const char* errorPart; // expected in the error text when !ok
};

TEST(CommandLineTest, AcceptAndRejectTable)
{
    const ParseCase cases[] = {
        {{}, true, ""},
        {{"--headless", "--frames", "3", "--screenshot", "x.png", "--size", "320x200"}, true, ""},
        {{"--bundle", "b", "--writable", "/tmp/w"}, true, ""},
        {{"--help"}, true, ""},
        {{"--frames"}, false, "missing value after --frames"},
        {{"--frames", "0"}, false, "--frames"},
        {{"--frames", "-2"}, false, "--frames"},
        {{"--frames", "3x"}, false, "--frames"},
        {{"--frames", "99999999999999999999999"}, false, "--frames"},
        {{"--size", "320"}, false, "--size"},
        {{"--size", "0x10"}, false, "--size"},
        {{"--size", "20000x10"}, false, "--size"},
        {{"--size", "x10"}, false, "--size"},
        {{"--bogus"}, false, "unknown argument '--bogus'"},
        {{"--bundle", ""}, false, "--bundle"},
        {{"--screenshot", "x.png"}, false, "--screenshot needs --frames"},
    };
    for (const ParseCase& c : cases) {
        ClientOptions options;
        std::string error;
        bool ok = parseCommandLine(c.args, options, error);
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(ok, c.ok) << joined << " -> " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << joined << " -> " << error;
        }
    }
}

TEST(CommandLineTest, ParsedValuesLand)
{
    ClientOptions options;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--headless", "--frames", "3", "--size", "320x200", "--screenshot", "a.png"}, options,
                                 error));
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 3);
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 200);
    EXPECT_EQ(options.screenshot, "a.png");
}

TEST(CommandLineTest, DefaultWritablePathFollowsXdgAndBundleName)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(defaultWritablePath("demo/bundle"), "/data/kite/bundle/");
    EXPECT_EQ(defaultWritablePath("games/mygame/"), "/data/kite/mygame/");
    setenv("HOME", "/home/u", 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultWritablePath("x"), "/home/u/.local/share/kite/x/");
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
}

// The bundle and writable paths are checked before anything starts: each error names what is
// wrong with the path, and a relative one says what it is relative to.
TEST(CommandLineTest, BundleAndWritableFoldersAreChecked)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kite-cmdline-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string file = root + "/game.zip";
    std::ofstream(file) << "PK";

    struct Case
    {
        bool bundle; // which check
        std::string path;
        const char* errorPart; // null: accepted
    };
    const Case cases[] = {
        {true, root, nullptr},
        {true, root + "/none", "does not exist"},
        {true, file, "is not a folder"},
        {true, "no-such-bundle", "relative to the current folder, "},
        {false, root, nullptr},
        {false, root + "/made/on/the/way", nullptr},
        {false, file, "is not a folder"},
        {false, file + "/below", "cannot be made"},
    };
    for (const Case& c : cases) {
        const std::string error = c.bundle ? bundleFolderError(c.path) : writableFolderError(c.path);
        if (!c.errorPart) {
            EXPECT_EQ(error, "") << c.path;
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.path << ": " << error;
        }
    }
    EXPECT_TRUE(fs::is_directory(root + "/made/on/the/way"));

    // Root writes anywhere: a folder without write permission only refuses others.
    const std::string locked = root + "/locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) {
        EXPECT_NE(writableFolderError(locked).find("cannot be written to"), std::string::npos);
    }
    fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(root);
}

// Both start-ups settle the folders in one order: a wrong bundle wins, and then the writable folder
// given is neither checked nor made.
TEST(CommandLineTest, FoldersAreSettledBundleFirst)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kite-folders-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string file = root + "/notes.txt";
    std::ofstream(file) << "x";
    const std::string bundle = root + "/bundle";
    fs::create_directories(bundle);

    struct Case
    {
        std::string bundle;
        std::string writable;
        const char* errorPart; // null: accepted
    };
    const Case cases[] = {
        {bundle, root + "/w1", nullptr},
        {bundle, file, "is not a folder"},
        // Inside the bundle, or holding it: refused before anything is made there.
        {bundle, bundle + "/w3", "must lie outside the bundle"},
        {bundle, root, "must lie outside the bundle"},
        {root + "/none", root + "/w2", "does not exist"},
        {root + "/none", file, "does not exist"},
    };
    for (const Case& c : cases) {
        ClientOptions options;
        options.bundle = c.bundle;
        options.writable = c.writable;
        const std::string error = checkFolders(options);
        if (!c.errorPart) {
            EXPECT_EQ(error, "") << c.bundle;
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.bundle << ": " << error;
        }
        EXPECT_EQ(options.writable, c.writable);
    }
    EXPECT_TRUE(fs::is_directory(root + "/w1"));
    EXPECT_FALSE(fs::exists(root + "/w2"));
    EXPECT_FALSE(fs::exists(bundle + "/w3"));

    // No writable folder given: the default for the bundle is filled in even when the bundle is wrong.
    ClientOptions options;
    options.bundle = root + "/none";
    EXPECT_NE(checkFolders(options), "");
    EXPECT_EQ(options.writable, defaultWritablePath(options.bundle));
    fs::remove_all(root);
}

TEST(CommandLineTest, HelpSaysTheDefaultBundleIsRelativeToTheCurrentFolder)
{
    EXPECT_NE(std::string(commandLineUsage()).find("default demo/bundle, relative to the current folder"),
              std::string::npos);
}

// What a newcomer needs from --help alone: the exit statuses, the environment the client reads, the
// writable folder's default, and that the demo bundle needs its backend.
TEST(CommandLineTest, HelpListsExitStatusesAndEnvironment)
{
    const std::string help = commandLineUsage();
    for (const char* piece : {"exit status:", "  0  ", "  1  ", "  2  ", "  3  ", "KITE_LOGIN_URL",
                              "KITE_CHANNEL_USER_ID", "KITE_CHANNEL_TOKEN", "KITE_CHANNEL_ID", "KITE_CHANNEL_LABEL",
                              "KITE_DEMO_CONSOLE_PORT", "$XDG_DATA_HOME/kite/<bundle name>/",
                              "~/.local/share/kite/<bundle name>/", "the backend that scripts/demo.sh starts"})
        EXPECT_NE(help.find(piece), std::string::npos) << piece;
}

} // namespace
