/*
 * Checks the three text widgets, Text, TextAtlas and TextBMFont, mostly by comparing each widget
 * with the Label that renders it. The tests set a font, size or string on the widget and read the
 * result back from the label, some at once and some after a frame. The points covered are which
 * font kind is in use, whether the widget takes the text's size or scales the label into a fixed
 * one, and what a clone carries over. The last tests read pixels back to see what is really drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Label.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"

using namespace kite;
using kite::ui::Text;
using kite::ui::TextAtlas;
using kite::ui::TextBMFont;

namespace {

const std::string kFonts = std::string(KITE_TEST_FIXTURES) + "/fonts/";
// An absolute system path: the tests that use it need this font installed on the machine.
const std::string kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlTextTest : public test::UiSceneFixture
{
protected:
    GlTextTest() : UiSceneFixture("text", 240, 120) {}

    // The cast is unchecked and holds for the three widget types used here, which all render
    // through a Label.
    static Label* label(ui::Widget* widget) { return static_cast<Label*>(widget->getVirtualRenderer()); }
    void frame() { director->mainLoop(); }
};

TEST_F(GlTextTest, FontNameThatIsNoFileIsASystemFont)
{
    Text* text = Text::create("Hello", "Arial", 20);
    ASSERT_NE(text, nullptr);
    scene->addChild(text);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(label(text)->getSystemFontName(), "Arial");
    EXPECT_EQ(label(text)->getSystemFontSize(), 20);

    text->setFontName(kTtf);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(label(text)->getTTFConfig().fontFilePath, kTtf);
    EXPECT_EQ(label(text)->getTTFConfig().fontSize, 20) << "the file takes the stored size";
    text->setFontSize(30);
    EXPECT_EQ(label(text)->getTTFConfig().fontSize, 30);
    frame();
    // Asserted so that the null atlas further down proves a drop and not an atlas that was never
    // there.
    ASSERT_NE(label(text)->getFontAtlas(), nullptr);

    // The label's system font name is still "Arial": only the refresh request makes it drop the
    // TrueType atlas and draw through the system font again.
    text->setFontName("Arial");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    frame();
    EXPECT_EQ(label(text)->getFontAtlas(), nullptr);
    EXPECT_EQ(text->getFontName(), "Arial");
}

TEST_F(GlTextTest, FixedSizeFitsTheLabelAndPressScalesIt)
{
    Text* text = Text::create("Hello world", "DejaVu Sans", 16);
    ASSERT_NE(text, nullptr);
    const Size natural = text->getContentSize();
    EXPECT_GT(natural.width, 0);
    EXPECT_EQ(text->getVirtualRendererSize(), natural) << "ignore-size: the widget takes the text's size";
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());

    // Switched off before the size is set, since until then the widget follows its text.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(120, 40));
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(20, 20));
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    scene->addChild(text);
    frame();
    Label* l = label(text);
    EXPECT_EQ(l->getDimensions(), Size(120, 40)) << "the text wraps inside the widget";
    // Read back and not written as a number, because it depends on the font. The label's scale is
    // the widget's size over this one: a fitted width of 96 in a widget of 120 would give 1.25.
    const Size fitted = l->getContentSize();
    ASSERT_GT(fitted.width, 0);
    EXPECT_FLOAT_EQ(l->getScaleX(), 120 / fitted.width);
    EXPECT_FLOAT_EQ(l->getScaleY(), 40 / fitted.height);
    EXPECT_TRUE(l->getPosition().equals(Vec2(60, 20)));

    // Inside the widget, which covers x 20..140 and y 20..60. The press adds 0.5 to each scale and
    // does not multiply, so 1.25 would become 1.75, and the release has to bring back the exact
    // earlier value.
    down(60, 40);
    EXPECT_FLOAT_EQ(l->getScaleX(), 120 / fitted.width + 0.5f);
    EXPECT_FLOAT_EQ(l->getScaleY(), 40 / fitted.height + 0.5f);
    up(60, 40);
    EXPECT_FLOAT_EQ(l->getScaleX(), 120 / fitted.width);
    EXPECT_FLOAT_EQ(l->getScaleY(), 40 / fitted.height);

    // Back to ignore-size: the label is drawn at its own size again.
    text->ignoreContentAdaptWithSize(true);
    frame();
    EXPECT_EQ(l->getDimensions(), Size(0, 0));
    EXPECT_FLOAT_EQ(l->getScaleX(), 1.0f);
    // The widget has shrunk to its text, so the touch is aimed at half its present width from the
    // left edge at x 20, and 5 points above its bottom at y 20.
    down(text->getContentSize().width / 2 + 20, 25);
    EXPECT_FLOAT_EQ(l->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(l->getScaleY(), 1.5f);
    up(text->getContentSize().width / 2 + 20, 25);
    EXPECT_FLOAT_EQ(l->getScaleX(), 1.0f);
}

TEST_F(GlTextTest, EmptyFixedSizeTextStaysAtScaleOneWhereItWas)
{
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(100, 30));
    // Values the widget would not pick itself: the frame has to bring the scale back to 1, and has
    // to leave the position alone.
    label(text)->setScale(3);
    label(text)->setPosition(Vec2(7, 8));
    scene->addChild(text);
    frame();
    EXPECT_FLOAT_EQ(label(text)->getScale(), 1.0f);
    EXPECT_TRUE(label(text)->getPosition().equals(Vec2(7, 8))) << "an empty label is not re-centred";
}

TEST_F(GlTextTest, EffectsFollowTheFontKind)
{
    Text* text = Text::create("Glow", "Arial", 20);
    ASSERT_NE(text, nullptr);
    // Ignored without an error while the font is a system one; the same call takes effect once a
    // font file is set below.
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(label(text)->getLabelEffectType(), LabelEffect::PLAIN) << "no glow for a system font";
    text->setFontName(kTtf);
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(label(text)->getLabelEffectType(), LabelEffect::GLOW);

    // Measured with the glow still on. The outline of 3 must then make the widget wider without a
    // frame in between.
    const Size before = text->getContentSize();
    text->disableEffect();
    text->enableOutline(Color4B::BLUE, 3);
    EXPECT_GT(text->getContentSize().width, before.width) << "the widget follows the outlined text";
    text->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(text->getContentSize(), label(text)->getContentSize());
}

TEST_F(GlTextTest, CloneCopiesTextFontAndArea)
{
    Text* model = Text::create("Clone me", "Arial", 18);
    ASSERT_NE(model, nullptr);
    model->setTouchScaleChangeEnabled(true);
    model->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    model->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    model->ignoreContentAdaptWithSize(false);
    // With ignore-size off this sets the text area and the content size together, so the clone is
    // checked for both. The clone is never put in a scene: the copied values have to be there as
    // soon as clone() returns.
    model->setTextAreaSize(Size(150, 50));
    auto* copy = dynamic_cast<Text*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Clone me");
    EXPECT_EQ(copy->getFontName(), "Arial");
    EXPECT_EQ(copy->getFontSize(), 18);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getTextAreaSize(), Size(150, 50));
    EXPECT_EQ(copy->getContentSize(), Size(150, 50));
    EXPECT_EQ(copy->getDescription(), "Label");
}

TEST_F(GlTextTest, BitmapFontTextFollowsOnlyOnceAFontIsLoaded)
{
    TextBMFont* text = TextBMFont::create();
    ASSERT_NE(text, nullptr);
    // The size before any font is set. The string reaches the label at once, but the widget is
    // resized only when a font is loaded.
    const Size empty = text->getContentSize();
    text->setString("ABC");
    EXPECT_EQ(text->getString(), "ABC");
    EXPECT_EQ(label(text)->getString(), "ABC");
    EXPECT_EQ(text->getContentSize(), empty) << "no font yet: the widget keeps its size";

    text->setFntFile("");
    EXPECT_EQ(label(text)->getBMFontFilePath(), "") << "an empty name is ignored";
    text->setFntFile(kFonts + "boxes.fnt");
    EXPECT_EQ(text->getContentSize(), label(text)->getContentSize());
    EXPECT_GT(text->getContentSize().width, 0);

    text->ignoreContentAdaptWithSize(false);
    // Twice the label's own width, so the expected horizontal scale is exactly 2 whatever the font
    // measures; the height is scaled separately.
    text->setContentSize(Size(2 * label(text)->getContentSize().width, 40));
    scene->addChild(text);
    frame();
    EXPECT_FLOAT_EQ(label(text)->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label(text)->getScaleY(), 40 / label(text)->getContentSize().height);

    auto* copy = dynamic_cast<TextBMFont*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "ABC");
    EXPECT_EQ(label(copy)->getBMFontFilePath(), kFonts + "boxes.fnt");
}

TEST_F(GlTextTest, AtlasTextStartsItsMapAtTheFirstByte)
{
    // digits.png holds the ten digits in cells of 16 x 32, starting at '0' (48).
    TextAtlas* atlas = TextAtlas::create("0123", kFonts + "digits.png", 16, 32, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(label(atlas)->getFontKind(), Label::LabelFontKind::CHAR_MAP);
    // Four digits of 16 make 64; after the change to two digits the width follows to 32 without a
    // frame.
    EXPECT_EQ(atlas->getContentSize(), Size(64, 32));
    EXPECT_TRUE(label(atlas)->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    atlas->setString("01");
    EXPECT_EQ(atlas->getContentSize(), Size(32, 32));

    auto* copy = dynamic_cast<TextAtlas*>(atlas->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "01");
    EXPECT_EQ(copy->getContentSize(), Size(32, 32));
}

TEST_F(GlTextTest, AtlasDrawsTheMappedCells)
{
    // With the map starting at '0', the string "0" draws the first cell; starting at '1' the same
    // string has no cell and draws nothing.
    struct Case
    {
        const char* start;
        bool drawn;
    };
    for (const Case& c : {Case{"0", true}, Case{"1", false}}) {
        SCOPED_TRACE(c.start);
        // Takes the first case's digits away; left in place they would light the samples of the
        // case that must stay dark.
        scene->removeAllChildren();
        TextAtlas* atlas = TextAtlas::create("0000", kFonts + "digits.png", 16, 32, c.start);
        ASSERT_NE(atlas, nullptr);
        atlas->ignoreContentAdaptWithSize(false);
        // Twice the natural 64 x 32, so each digit fills 32 x 64 and the four cover the sampled
        // area.
        atlas->setContentSize(Size(128, 64));
        atlas->setAnchorPoint(Vec2::ZERO);
        atlas->setPosition(Vec2(0, 0));
        scene->addChild(atlas);
        frame();
        int lit = 0;
        // Every second pixel both ways, 64 x 32 = 2048 samples, enough to find strokes of this
        // size.
        for (int y = 0; y < 64; y += 2)
            for (int x = 0; x < 128; x += 2) {
                const std::vector<unsigned char> p = pixelFromBottom(x, y);
                // A sum over the three colour channels, so a sample slightly above black does not
                // count as drawn.
                if (p[0] + p[1] + p[2] > 60)
                    ++lit;
            }
        EXPECT_EQ(lit > 0, c.drawn) << lit << " lit samples";
    }
}

TEST_F(GlTextTest, TextIsDrawnInsideItsBox)
{
    Text* text = Text::create("MMMM", "DejaVu Sans", 24);
    ASSERT_NE(text, nullptr);
    text->setTextColor(Color4B(255, 255, 0, 255));
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(10, 10));
    scene->addChild(text);
    frame();
    const Size size = text->getContentSize();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x) {
            const std::vector<unsigned char> p = pixelFromBottom(x, y);
            // Keeps strong yellow only: red and green high, blue low. Faint edge pixels are
            // skipped and count on neither side.
            if (p[0] < 100 || p[1] < 100 || p[2] > 80)
                continue;
            // The size can be fractional, so one extra pixel is allowed on the right and at the
            // top; the text starts exactly at 10.
            const bool in = x >= 10 && x < 10 + size.width + 1 && y >= 10 && y < 10 + size.height + 1;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 50) << "yellow text inside its box";
    EXPECT_EQ(outside, 0);
}

} // namespace
