/*
 * Table tests for the functions that read points, sizes and rectangles from brace notation such as
 * "{1,2}" and "{{10,20},{30,40}}". Splitting reports failure through its return value and an empty
 * vector, whereas the point, size and rectangle parsers report it only by returning zeros. A
 * caller of those therefore cannot tell malformed text from a real zero.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "base/GeometryParsers.h"

using namespace kite;

// The pieces are the raw text between the braces: spaces survive, letters are accepted, and both
// pieces must be non-empty. Nested braces are refused.
TEST(GeometryParsersTest, SplitWithFormAcceptsExactlyTwoPieces)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"{1,2}", true, "1", "2"},
        {"{ 1 , 2 }", true, " 1 ", " 2 "},
        {"abc{3.5,-2}xyz", true, "3.5", "-2"},
        {"{a,b}", true, "a", "b"},
        // Only the first brace pair counts.
        {"{1,2}{3,4}", true, "1", "2"},
        {"", false, "", ""},
        {"1,2", false, "", ""},
        {"{1,2", false, "", ""},
        {"1,2}", false, "", ""},
        {"}{1,2", false, "", ""},
        {"{}", false, "", ""},
        {"{1}", false, "", ""},
        {"{1,2,3}", false, "", ""},
        {"{,2}", false, "", ""},
        {"{1,}", false, "", ""},
        {"{,}", false, "", ""},
        {"{{1,2}}", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with an old entry to prove that the call discards earlier contents, on success as
        // well as on failure.
        std::vector<std::string> parts = {"stale"};
        EXPECT_EQ(splitWithForm(c.text, parts), c.ok);
        if (c.ok) {
            ASSERT_EQ(parts.size(), 2u);
            EXPECT_EQ(parts[0], c.first);
            EXPECT_EQ(parts[1], c.second);
        } else {
            EXPECT_TRUE(parts.empty());
        }
    }
}

TEST(GeometryParsersTest, PointAndSizeFromString)
{
    // One pair of numbers serves both parsers: x is also the expected width and y the expected
    // height.
    struct Case
    {
        const char* text;
        float x, y;
    };
    const Case cases[] = {
        {"{3.5,-2}", 3.5f, -2},
        {"abc{1,2}abc", 1, 2},
        {"{ 1 , 2 }", 1, 2},
        {"{0.123456789,1e2}", 0.1234567f, 100},
        {"{1,2,3}", 0, 0},
        {"{1}", 0, 0},
        {"{,2}", 0, 0},
        {"{}", 0, 0},
        {"1,2", 0, 0},
        {"}{1,2", 0, 0},
        {"", 0, 0},
        // Beyond the float range the numbers saturate rather than overflow.
        {"{1e39,-1e300}", FLT_MAX, -FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Vec2 p = PointFromString(c.text);
        // EXPECT_FLOAT_EQ tolerates four float steps. The expected 0.1234567 lies about twelve
        // steps from 0.123456789, so that case passes only if the digits after the seventh decimal
        // are dropped.
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        const Size s = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x);
        EXPECT_FLOAT_EQ(s.height, c.y);
    }
}

TEST(GeometryParsersTest, RectFromString)
{
    struct Case
    {
        const char* text;
        Rect expected;
    };
    // Text around the outer braces is ignored, but the structure inside is strict: a missing comma
    // between the pairs, a missing outer brace, an empty number or a third number turns the whole
    // result into zeros, never a partly filled rectangle.
    const Case cases[] = {
        {"{{10,20},{30,40}}", {10, 20, 30, 40}},
        {"{{ -1.5 , 2 },{ 3 , 4.25 }}", {-1.5f, 2, 3, 4.25f}},
        {"frame: {{0,0},{64,32}} end", {0, 0, 64, 32}},
        {"{{10,20},{30}}", Rect::ZERO},
        {"{10,20,30,40}", Rect::ZERO},
        {"{{10,20}{30,40}}", Rect::ZERO},
        {"{{10,20},{30,40}", Rect::ZERO},
        {"{{10,20},{30,40,50}}", Rect::ZERO},
        {"{{,20},{30,40}}", Rect::ZERO},
        {"", Rect::ZERO},
        {"10,20,30,40", Rect::ZERO},
        // The closing braces all come before the first opening one.
        {"}}}{", Rect::ZERO},
        {"}}}{{1,2},{3,4}}", Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Rect r = RectFromString(c.text);
        // Compared exactly, which works because values such as -1.5 and 4.25 have exact float
        // forms.
        EXPECT_EQ(r.origin.x, c.expected.origin.x);
        EXPECT_EQ(r.origin.y, c.expected.origin.y);
        EXPECT_EQ(r.size.width, c.expected.size.width);
        EXPECT_EQ(r.size.height, c.expected.size.height);
    }
}
