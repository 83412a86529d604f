/*
 * Checks how a loading bar turns its percent into a visible part of its picture, first through the
 * renderer's state and then through drawn pixels. The bars use a 200 × 20 picture; place() puts a
 * bar's bottom-left corner at scene (20, 70) and runs one frame, so that size changes have reached
 * the renderer before it is read. A plain bar crops the texture rect, whereas a nine-sliced one
 * changes the renderer's preferred width.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Sprite.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

using namespace kite;
using kite::ui::LoadingBar;
using kite::ui::Scale9Sprite;

namespace {

// Images made by tools/make_ui_fixtures.py: the bar is green with its first 10 columns red.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";
const std::string kBar = kUi + "bar-200x20.png";

// Reads the first three bytes and ignores any alpha, so the pixel must hold at least three.
// Comparing strings makes a failed check print the colours.
std::string rgb(const std::vector<unsigned char>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class GlLoadingBarTest : public test::UiSceneFixture
{
protected:
    GlLoadingBarTest() : UiSceneFixture("loading-bar", 240, 160) {}

    // The cast is unchecked and relies on the bar's renderer being a Scale9Sprite.
    Scale9Sprite* renderer(LoadingBar* bar) { return static_cast<Scale9Sprite*>(bar->getVirtualRenderer()); }
    // The bar's node origin sits at scene (20, 70).
    LoadingBar* place(LoadingBar* bar)
    {
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(Vec2(20, 70));
        scene->addChild(bar);
        director->mainLoop();
        return bar;
    }
};

TEST_F(GlLoadingBarTest, CropsThePictureFromItsDirection)
{
    struct Case
    {
        const char* name;
        LoadingBar::Direction direction;
        float percent;
        float width;
        Vec2 anchor;
        Vec2 position;
        bool mirrored;
    };
    // 42 % of 200 points is 84. A percent of 100.5 is clamped to 100 and gives the full 200, and
    // -1 is clamped to 0 and gives no width. The renderer is anchored at the end the bar fills
    // from, at x 0 or 200, and at half the height of 20.
    const Case cases[] = {
        {"42 % from the left", LoadingBar::Direction::LEFT, 42.f, 84.f, Vec2(0, 0.5f), Vec2(0, 10), false},
        {"42 % from the right", LoadingBar::Direction::RIGHT, 42.f, 84.f, Vec2(1, 0.5f), Vec2(200, 10), true},
        {"above 100", LoadingBar::Direction::LEFT, 100.5f, 200.f, Vec2(0, 0.5f), Vec2(0, 10), false},
        {"below 0", LoadingBar::Direction::RIGHT, -1.f, 0.f, Vec2(1, 0.5f), Vec2(200, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bar starts at 42 %, so in the first two cases setPercent() repeats the stored value,
        // and the right crop must survive the change of direction.
        LoadingBar* bar = LoadingBar::create(kBar, 42.f);
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        place(bar);
        Sprite* image = renderer(bar)->getSprite();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(bar->getContentSize(), Size(200, 20));
        EXPECT_FLOAT_EQ(bar->getPercent(), std::min(std::max(c.percent, 0.f), 100.f));
        EXPECT_FLOAT_EQ(image->getTextureRect().size.width, c.width);
        // Filling from the right does not crop the other end of the texture. The same left part is
        // kept and flipped, which is why the origin stays 0 in both directions.
        EXPECT_FLOAT_EQ(image->getTextureRect().origin.x, 0.f) << "the kept part is the left of the texture";
        EXPECT_TRUE(renderer(bar)->getAnchorPoint().equals(c.anchor));
        EXPECT_TRUE(renderer(bar)->getPosition().equals(c.position));
        EXPECT_EQ(image->isFlippedX(), c.mirrored);
        bar->removeFromParent();
    }
}

TEST_F(GlLoadingBarTest, UpdatesOnlyOnAChangeAndOnlyWithALength)
{
    LoadingBar* bar = LoadingBar::create(kBar, 50.f);
    Sprite* image = renderer(bar)->getSprite();
    // An update would crop the picture again; a stray rect shows whether one ran.
    image->setTextureRect(Rect(0, 0, 7, 20));
    bar->setPercent(50.f);
    EXPECT_FLOAT_EQ(image->getTextureRect().size.width, 7.f) << "the same percent updates nothing";
    // 60 % of 200 is 120, so the stray width of 7 has been replaced.
    bar->setPercent(60.f);
    EXPECT_FLOAT_EQ(image->getTextureRect().size.width, 120.f);

    // No picture yet: only the percent is stored.
    LoadingBar* empty = LoadingBar::create();
    empty->ignoreContentAdaptWithSize(false);
    empty->setContentSize(Size(100, 20));
    empty->setPercent(30.f);
    EXPECT_FLOAT_EQ(empty->getPercent(), 30.f);
    EXPECT_EQ(renderer(empty)->getSprite(), nullptr);
    place(empty);
    EXPECT_FLOAT_EQ(renderer(empty)->getScaleX(), 1.f) << "no picture, no scale";
}

TEST_F(GlLoadingBarTest, NineSlicedBarTakesAPreferredWidth)
{
    LoadingBar* bar = LoadingBar::create(kBar, 100.f);
    bar->setScale9Enabled(true);
    bar->setContentSize(Size(300, 20));
    place(bar);
    bar->setPercent(25.f);
    // 25 % of the content width of 300 is 75. The height stays whole.
    EXPECT_EQ(renderer(bar)->getPreferredSize(), Size(75, 20));
    // The bar keeps the size it was given rather than the picture's, although nothing here
    // switches that flag directly.
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());

    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "LoadingBar");
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_FLOAT_EQ(copy->getPercent(), 25.f);
}

TEST_F(GlLoadingBarTest, DrawsTheFilledPartOnly)
{
    // Sampled before the bar is added, as the reference for places where nothing is drawn.
    const std::string background = rgb(pixelFromBottom(0, 0));
    // 25 % of the 200-point bar from scene x 20: 50 points drawn, the red end at the start.
    LoadingBar* bar = place(LoadingBar::create(kBar, 25.f));
    director->mainLoop();
    // The bar covers y 70 to 90 and the filled part x 20 to 70, with red from 20 to 30. The
    // samples at 68 and 72 sit on either side of the filled edge.
    EXPECT_EQ(rgb(pixelFromBottom(22, 80)), "255,0,0");
    EXPECT_EQ(rgb(pixelFromBottom(60, 80)), "0,255,0");
    EXPECT_EQ(rgb(pixelFromBottom(68, 80)), "0,255,0");
    EXPECT_EQ(rgb(pixelFromBottom(72, 80)), background);
    EXPECT_EQ(rgb(pixelFromBottom(200, 80)), background);

    // From the right the same part is mirrored at the far end: red at the very end.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    director->mainLoop();
    // Now the filled part covers x 170 to 220, with red from 210 to 220, and 168 lies just outside
    // it.
    EXPECT_EQ(rgb(pixelFromBottom(217, 80)), "255,0,0");
    EXPECT_EQ(rgb(pixelFromBottom(180, 80)), "0,255,0");
    EXPECT_EQ(rgb(pixelFromBottom(168, 80)), background);
    EXPECT_EQ(rgb(pixelFromBottom(60, 80)), background);
}

} // namespace
