#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/LabelTestSupport.h"
#include "base/StringUtils.h"
#include "support/LogCapture.h"

using namespace kite;

namespace {

// Layout on the box font (tools/make_font_fixtures.py): line height 20, yoffset 2, A-H and V 10
// wide, W 20, space advance 5, ideographs 16, kerning (A, V) -3, no 'x'.
class GlLabelLayoutTest : public test::LabelFixture
{
protected:
    Label* boxes(const std::string& text, const char* file = "boxes.fnt")
    {
        Label* label = Label::createWithBMFont(test::fontFixture(file), text);
        EXPECT_NE(label, nullptr);
        return label;
    }
    // Origins of the drawable letters, in order.
    static std::vector<Vec2> origins(Label* label)
    {
        label->getContentSize();
        std::vector<Vec2> out;
        const auto& letters = label->getLetters();
        for (int i = 0; i < label->getShownLetterCount(); ++i) {
            if (letters[static_cast<size_t>(i)].definition.drawable)
                out.push_back(letters[static_cast<size_t>(i)].origin);
        }
        return out;
    }
    static std::string laidOut(Label* label)
    {
        label->getContentSize();
        std::string utf8;
        StringUtils::UTF16ToUTF8(label->getUTF16String(), utf8);
        return utf8;
    }
};

struct LayoutCase
{
    const char* name;
    std::string text;
    float maxLineWidth;
    bool breakWithoutSpace;
    std::string expectedText;
    std::vector<Vec2> expectedOrigins;
};

TEST_F(GlLabelLayoutTest, WrappingTable)
{
    const LayoutCase cases[] = {
        {"one line", "AB", 0, false, "AB", {{0, 18}, {10, 18}}},
        // The first word fits, the first word, the space and the next letter do not: the space
        // goes at the break.
        {"wrap at the space", "AB CD", 30, false, "AB\nCD", {{0, 38}, {10, 38}, {0, 18}, {10, 18}}},
        // A word wider than the line stays whole on its line, which gets no line feed before it.
        {"long word",
         "ABCDEFG",
         30,
         false,
         "ABCDEFG",
         {{0, 18}, {10, 18}, {20, 18}, {30, 18}, {40, 18}, {50, 18}, {60, 18}}},
        // Ideographs break between any two of them.
        {"ideograph run", "一二三四", 40, false, "一二\n三四", {{0, 38}, {16, 38}, {0, 18}, {16, 18}}},
        // A Latin word after ideographs stays whole.
        {"word after ideographs", "一二AB", 40, false, "一二\nAB", {{0, 38}, {16, 38}, {0, 18}, {10, 18}}},
        // Without spaces a letter wider than the line goes alone on its own line.
        {"wide letter without spaces", "AWA", 15, true, "A\nW\nA", {{0, 58}, {0, 38}, {0, 18}}},
        {"explicit line feed", "A\nB", 0, false, "A\nB", {{0, 38}, {0, 18}}},
        // A letter the font lacks takes no room and is dropped when lines are rebuilt.
        {"missing letter", "AxB", 0, false, "AxB", {{0, 18}, {10, 18}}},
        {"missing letter dropped by wrapping", "AxB CD", 30, false, "AB\nCD", {{0, 38}, {10, 38}, {0, 18}, {10, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = boxes(c.text);
        ASSERT_NE(label, nullptr);
        label->setMaxLineWidth(c.maxLineWidth);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        EXPECT_EQ(laidOut(label), c.expectedText);
        const std::vector<Vec2> got = origins(label);
        ASSERT_EQ(got.size(), c.expectedOrigins.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.expectedOrigins[i].x) << "letter " << i;
            EXPECT_FLOAT_EQ(got[i].y, c.expectedOrigins[i].y) << "letter " << i;
        }
    }
}

TEST_F(GlLabelLayoutTest, KerningAndExtraSpacing)
{
    // The pair (A, V) pulls the V and all after it 3 pixels left; the A stays.
    Label* kerned = boxes("AVA");
    const std::vector<Vec2> k = origins(kerned);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_FLOAT_EQ(k[0].x, 0);
    EXPECT_FLOAT_EQ(k[1].x, 7);
    EXPECT_FLOAT_EQ(k[2].x, 17);
    EXPECT_FLOAT_EQ(kerned->getContentSize().width, 27);

    // Extra kerning follows every letter but the width ignores the last one's.
    Label* spaced = boxes("ABC");
    spaced->setAdditionalKerning(2);
    const std::vector<Vec2> s = origins(spaced);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FLOAT_EQ(s[1].x, 12);
    EXPECT_FLOAT_EQ(s[2].x, 24);
    EXPECT_FLOAT_EQ(spaced->getContentSize().width, 34);
    EXPECT_FLOAT_EQ(spaced->getContentSize().height, 20);

    // The binary form of the same font lays out the same.
    Label* binary = boxes("AVA", "boxes-binary.fnt");
    const std::vector<Vec2> b = origins(binary);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_FLOAT_EQ(b[1].x, 7);
    EXPECT_FLOAT_EQ(b[2].y, 18);
}

TEST_F(GlLabelLayoutTest, AlignmentAgainstTheLabelWidth)
{
    struct
    {
        TextHAlignment alignment;
        float firstLineStart;
        float secondLineStart;
    } cases[] = {
        // Right: every line's last letter ends at x = 200.
        {TextHAlignment::RIGHT, 180, 170},
        // Centre: every line centred on x = 100.
        {TextHAlignment::CENTER, 90, 85},
        {TextHAlignment::LEFT, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Label* label = boxes("AB\nCDE");
        label->setDimensions(200, 0);
        label->setAlignment(c.alignment);
        const std::vector<Vec2> got = origins(label);
        ASSERT_EQ(got.size(), 5u);
        EXPECT_FLOAT_EQ(got[0].x, c.firstLineStart);
        EXPECT_FLOAT_EQ(got[2].x, c.secondLineStart);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 200);
    }

    // A line whose last letter has no glyph stays put; the lines after it are still aligned.
    Label* label = boxes("AB\nCx\nDE");
    label->setDimensions(200, 0);
    label->setAlignment(TextHAlignment::RIGHT);
    const std::vector<Vec2> got = origins(label);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_FLOAT_EQ(got[0].x, 180);
    EXPECT_FLOAT_EQ(got[2].x, 0) << "C on the line ending with the missing letter";
    EXPECT_FLOAT_EQ(got[3].x, 180);
}

TEST_F(GlLabelLayoutTest, ABoxTooLowCutsTheLinesThatDoNotFit)
{
    struct
    {
        const char* name;
        float height;
        TextVAlignment alignment;
        int shown;
        float firstY;
    } cases[] = {
        // One line of 20 fits in 25: the walk ends after the line feed.
        {"top", 25, TextVAlignment::TOP, 3, 23},
        {"centre", 25, TextVAlignment::CENTER, 3, 20.5f},
        {"bottom", 25, TextVAlignment::BOTTOM, 3, 18},
        {"both fit, top", 60, TextVAlignment::TOP, 5, 58},
        {"both fit, bottom", 60, TextVAlignment::BOTTOM, 5, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = boxes("AB\nCD");
        label->setDimensions(0, c.height);
        label->setVerticalAlignment(c.alignment);
        const std::vector<Vec2> got = origins(label);
        EXPECT_EQ(label->getShownLetterCount(), c.shown);
        ASSERT_FALSE(got.empty());
        EXPECT_FLOAT_EQ(got[0].y, c.firstY);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
    }
}

TEST_F(GlLabelLayoutTest, LinesAndRelayoutsCountWhatTheTextHolds)
{
    struct
    {
        std::string text;
        int lines;
    } cases[] = {{"A\nB", 2}, {"A\n", 1}, {"", 0}, {"A\n\nB", 3}};
    for (const auto& c : cases) {
        Label* label = boxes(c.text);
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
    }

    // The same text leaves the label clean; another text is measured at the next ask.
    Label* label = boxes("AB");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
    label->setString("AB");
    EXPECT_FALSE(label->isLayoutDirty());
    label->setString("ABCD");
    EXPECT_TRUE(label->isLayoutDirty());
    EXPECT_FLOAT_EQ(label->getContentSize().width, 40);
    // Ill-formed UTF-8 keeps the text laid out before.
    label->setString("A\xFF");
    EXPECT_EQ(laidOut(label), "ABCD");
    EXPECT_EQ(label->getString(), "A\xFF");

    // The wrapping width is the box width while a box is set.
    label->setDimensions(200, 0);
    label->setMaxLineWidth(100);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 200);
    label->setDimensions(0, 0);
    label->setMaxLineWidth(100);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 100);
}

TEST_F(GlLabelLayoutTest, ClipMarginsShrinkATrueTypeLineToItsInk)
{
    const std::string sans = test::fontFile("DejaVu Sans");
    _ttfConfig config(sans.c_str(), 40);
    Label* full = Label::createWithTTF(config, "Hg");
    Label* clipped = Label::createWithTTF(config, "Hg");
    ASSERT_NE(full, nullptr);
    ASSERT_NE(clipped, nullptr);
    clipped->setClipMarginEnabled(true);
    clipped->setString("gH");
    full->setString("gH");
    const float lineHeight = full->getLineHeight();
    EXPECT_FLOAT_EQ(full->getContentSize().height, lineHeight);

    // Ink from the top of the H to the bottom of the g.
    FontAtlas* atlas = clipped->getFontAtlas();
    FontLetterDefinition h, g;
    clipped->getContentSize();
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'H', h));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'g', g));
    const float inkTop = h.offsetTop;
    const float inkBottom = g.offsetTop + g.cellHeight;
    EXPECT_NEAR(clipped->getContentSize().height, inkBottom - inkTop, 1.0f);
    EXPECT_LT(clipped->getContentSize().height, lineHeight);
    // The letters move down with the bottom margin: the g's cell ends at y = 0.
    const auto& letters = clipped->getLetters();
    EXPECT_NEAR(letters[0].origin.y - letters[0].size.height, 0.0f, 1.0f);
    // Bitmap fonts have no margins to clip.
    Label* bitmap = boxes("AB");
    bitmap->setClipMarginEnabled(true);
    EXPECT_FLOAT_EQ(bitmap->getContentSize().height, 20);
}

// A missing glyph is named by its code point in one whole log line: a unit ending in a zero byte cuts no
// line, and a character outside the basic plane is one code point, not two halves.
TEST_F(GlLabelLayoutTest, MissingGlyphWarningsNameTheCodePoint)
{
    test::LogCapture logs;
    Label* label = boxes("Ax\xC4\x80"
                         "B\xF0\x9F\x98\x80");
    label->getContentSize();
    std::vector<std::string> warnings;
    for (const std::string& line : logs.lines()) {
        if (line.find("can't find letter definition") != std::string::npos)
            warnings.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{"U+0078", "U+0100", "U+1F600"}));
}

} // namespace
