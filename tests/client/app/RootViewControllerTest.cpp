/*
 * Checks which orientations the root view controller accepts, how it shapes the window, and which
 * config.json contents change the parser's landscape flag. The controllers are built on the spot
 * from a landscape setting, while the parser is one shared object whose flag carries over from one
 * read to the next. The parser test therefore loads a known flag before each row and leaves
 * landscape set at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/RootViewController.h"
#include "app/SimpleConfigParser.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using kite::test::TempFolder;

// The two settings split the four orientations between them; 0 and 5 are none of the four, and
// both controllers refuse them.
TEST(RootViewControllerTest, TheSettingDecidesWhichOrientationsAreAccepted)
{
    const RootViewController landscape(true);
    const RootViewController portrait(false);
    struct Row
    {
        int orientation;
        bool landscapeAccepts;
        bool portraitAccepts;
    };
    const Row rows[] = {{RootViewController::kPortrait, false, true},
                        {RootViewController::kPortraitUpsideDown, false, true},
                        {RootViewController::kLandscapeRight, true, false},
                        {RootViewController::kLandscapeLeft, true, false},
                        {0, false, false},
                        {5, false, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(landscape.shouldAutorotateToInterfaceOrientation(row.orientation), row.landscapeAccepts)
            << row.orientation;
        EXPECT_EQ(portrait.shouldAutorotateToInterfaceOrientation(row.orientation), row.portraitAccepts)
            << row.orientation;
    }
    // Bits 3 and 4, 8 + 16: two orientations, where the portrait mask below has a single bit.
    EXPECT_EQ(landscape.supportedInterfaceOrientations(), 0x18u);
    // Upside down is accepted above but is not in the portrait mask.
    EXPECT_EQ(portrait.supportedInterfaceOrientations(), 0x2u);
    EXPECT_FALSE(landscape.shouldAutorotate());
    EXPECT_TRUE(landscape.prefersStatusBarHidden());
}

// The sides are swapped, not scaled: 640x960 in landscape becomes 960x640. A size that already
// fits and a square stay as they are.
TEST(RootViewControllerTest, TheWindowTakesTheOrientationsShape)
{
    struct Row
    {
        bool landscape;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    const Row rows[] = {{true, 960, 640, 960, 640},  {true, 640, 960, 960, 640}, {false, 960, 640, 640, 960},
                        {false, 640, 960, 640, 960}, {true, 500, 500, 500, 500}, {false, 500, 500, 500, 500}};
    for (const Row& row : rows) {
        // Copies, because orientWindowSize changes its arguments in place and the rows are const.
        int width = row.width;
        int height = row.height;
        RootViewController(row.landscape).orientWindowSize(width, height);
        EXPECT_EQ(width, row.expectedWidth);
        EXPECT_EQ(height, row.expectedHeight);
    }
}

// A rotation before the director has a view reaches nobody (and does not make one).
TEST(RootViewControllerTest, ARotationWithoutAViewChangesNothing)
{
    // There is nothing to compare; the test passes when the call returns.
    RootViewController(true).didRotateFromInterfaceOrientation(RootViewController::kPortrait);
}

// Reads config.json from a file of its own: each row starts from the given flag.
struct ConfigRow
{
    const char* name;
    // An empty text still writes a file, so "empty file" and "missing file" are different cases.
    const char* text; // null: no file
    // Rows whose false must be ignored start from true, so a value taken by mistake would flip the
    // flag.
    bool before;
    bool expected;
    bool logsParseError;
};

// Besides a real boolean at init_cfg.isLandscape, nothing moves the flag: the number 0 and the
// text "false" leave it true.
TEST(SimpleConfigParserTest, OnlyABooleanIsLandscapeChangesTheFlag)
{
    const ConfigRow rows[] = {
        {"portrait", R"({"init_cfg":{"isLandscape":false}})", true, false, false},
        {"landscape", R"({"init_cfg":{"isLandscape":true}})", false, true, false},
        {"number zero", R"({"init_cfg":{"isLandscape":0}})", true, true, false},
        {"text false", R"({"init_cfg":{"isLandscape":"false"}})", true, true, false},
        {"no init_cfg", R"({"other":{"isLandscape":false}})", true, true, false},
        {"init_cfg not an object", R"({"init_cfg":false})", true, true, false},
        {"root an array", R"([{"init_cfg":{"isLandscape":false}}])", true, true, false},
        {"empty file", "", true, true, false},
        {"missing file", nullptr, false, false, false},
        {"not json", "{init_cfg", true, true, true},
    };
    SimpleConfigParser* parser = SimpleConfigParser::getInstance();
    const TempFolder folder;
    for (const ConfigRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.path() + "config.json";
        // The rows share one path, and the missing-file row must not find its predecessor's file.
        std::remove(path.c_str());
        if (row.text)
            folder.write("config.json", row.text);
        // Set the starting flag from a file that says so.
        folder.write("start.json",
                     row.before ? R"({"init_cfg":{"isLandscape":true}})" : R"({"init_cfg":{"isLandscape":false}})");
        parser->readConfig(folder.path() + "start.json");
        ASSERT_EQ(parser->isLanscape(), row.before);
        // Made after the starting file is read, so the capture covers the row's own file.
        kite::test::LogCapture log;
        parser->readConfig(path);
        EXPECT_EQ(parser->isLanscape(), row.expected);
        // Broken JSON is reported; an empty or missing file passes without this message.
        EXPECT_EQ(log.contains("read json file " + path + " failed because of"), row.logsParseError);
    }
    // The parser outlives the test, so the last row's flag is replaced with landscape.
    folder.write("start.json", R"({"init_cfg":{"isLandscape":true}})");
    parser->readConfig(folder.path() + "start.json");
}

} // namespace
