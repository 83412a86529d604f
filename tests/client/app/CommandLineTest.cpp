#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace
