/*
 * Drives a slider inside a small rendered scene and checks its percent, its change events, its
 * progress renderer and the pixels of its ball. Each test puts its slider in with place(), which
 * also runs a frame, then feeds touches in scene coordinates through down, move and up. Touches
 * report to the listener while setPercent does not, so a test can set a start value and count just
 * the events its touches cause.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

using namespace kite;
using kite::ui::Scale9Sprite;
using kite::ui::Slider;

namespace {

// Images made by tools/make_ui_fixtures.py.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";
const std::string kBar = kUi + "bar-200x20.png";
const std::string kBall = kUi + "ball-20x20.png";

// Reaches the progress renderer, the one protected child anchored at its left middle.
class ProbeSlider : public Slider
{
public:
    static ProbeSlider* create()
    {
        return ktCreate(new ProbeSlider(), [](ProbeSlider* made) { return made->init(); });
    }
    Scale9Sprite* progress()
    {
        for (Node* child : _protectedChildren) {
            auto* renderer = dynamic_cast<Scale9Sprite*>(child);
            // Compared exactly, so a Scale9Sprite with another anchor is passed over; with no
            // match at all the result is null.
            if (renderer && renderer->getAnchorPoint().equals(Vec2(0.f, 0.5f)))
                return renderer;
        }
        return nullptr;
    }
};

class GlSliderTest : public test::UiSceneFixture
{
protected:
    GlSliderTest() : UiSceneFixture("slider", 240, 160) {}

    // The slider's node origin sits at scene (20, 70).
    template <typename S> S* place(S* slider)
    {
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(Vec2(20, 70));
        scene->addChild(slider);
        director->mainLoop();
        return slider;
    }
};

TEST_F(GlSliderTest, TouchOnTheBallSetsThePercentOfTheBar)
{
    Slider* slider = place(Slider::create(kBar, kBall));
    std::vector<int> percents;
    slider->addEventListener([&](Ref* sender, Slider::EventType type) {
        EXPECT_EQ(sender, slider);
        EXPECT_EQ(type, Slider::EventType::ON_PERCENTAGE_CHANGED);
        percents.push_back(slider->getPercent());
    });

    struct Case
    {
        const char* name;
        int start;   // percent before the touch (places the ball)
        float downX; // node x of the touch
        float moveX; // node x of a move, or NAN
        int percent; // after the touch
        size_t events;
    };
    // On this 200-point bar the ball's centre sits at percent * 2, so 25 puts it at node x 50. A
    // move to 50.9 gives 25.45, stored as 25, and still counts as an event; 260 would give 130 and
    // is held at 100.
    const Case cases[] = {
        {"on the ball at 50", 25, 50.f, NAN, 25, 1},
        {"on the ball, moved to 50.9", 25, 50.f, 50.9f, 25, 2},
        {"dragged past the end", 90, 180.f, 260.f, 100, 2},
        {"dragged before the start", 0, 0.f, -30.f, 0, 2},
        {"beside the ball, on the bar", 0, 150.f, 160.f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slider->setPercent(c.start);
        percents.clear();
        // Scene x is node x plus 20, and scene y 80 is node y 10, the middle of the 20-point bar.
        down(20 + c.downX, 80);
        if (!std::isnan(c.moveX))
            move(20 + c.moveX, 80);
        // The release goes back to downX. After the drag past the end that would mean 90, so the
        // expected 100 shows that letting go neither sets the percent nor reports an event.
        up(20 + c.downX, 80);
        EXPECT_EQ(slider->getPercent(), c.percent);
        EXPECT_EQ(percents.size(), c.events);
    }
}

TEST_F(GlSliderTest, SetPercentClampsSilentlyAndPlacesBallAndProgress)
{
    ProbeSlider* slider = place(ProbeSlider::create());
    slider->loadBarTexture(kBar);
    slider->loadSlidBallTextureNormal(kBall);
    slider->loadProgressBarTexture(kBar);
    int events = 0;
    slider->addEventListener([&](Ref*, Slider::EventType) { ++events; });
    director->mainLoop();

    // The pair with 40 has to stay last: the width checks below rely on it.
    for (auto [given, stored] : {std::pair{150, 100}, std::pair{-5, 0}, std::pair{40, 40}}) {
        slider->setPercent(given);
        EXPECT_EQ(slider->getPercent(), stored) << given;
    }
    EXPECT_EQ(events, 0);
    ASSERT_NE(slider->progress(), nullptr);
    ASSERT_NE(slider->progress()->getSprite(), nullptr);
    EXPECT_FLOAT_EQ(slider->progress()->getSprite()->getTextureRect().size.width, 80.f) << "40 % of 200";

    // Until here the progress was a cropped texture, 0.4 * 200. With scale-9 on, the renderer is
    // resized instead: 0.4 * 300 = 120 wide at the full height of 30.
    slider->setScale9Enabled(true);
    slider->setContentSize(Size(300, 30));
    director->mainLoop();
    EXPECT_EQ(slider->progress()->getPreferredSize(), Size(120, 30)) << "40 % of a 300-point bar";
}

TEST_F(GlSliderTest, NoBarOrNoProgressPictureStaysFinite)
{
    // No bar: its length is 0, and a touch on the ball sets 0 rather than dividing by it.
    Slider* ballOnly = place(Slider::create());
    ballOnly->loadSlidBallTextureNormal(kBall);
    ballOnly->setPercent(60);
    int events = 0;
    ballOnly->addEventListener([&](Ref*, Slider::EventType) { ++events; });
    // This is the node's origin, where the ball sits when the bar has no length. The down and the
    // move report one event each.
    down(20, 70);
    move(25, 70);
    up(25, 70);
    EXPECT_EQ(ballOnly->getPercent(), 0);
    EXPECT_EQ(events, 2);
    ballOnly->removeFromParent();

    // A progress picture that did not load has no size: ignore-size keeps its scale at 1.
    ProbeSlider* slider = place(ProbeSlider::create());
    slider->loadBarTexture(kBar);
    slider->loadProgressBarTexture(kUi + "no-such-picture.png");
    director->mainLoop();
    ASSERT_TRUE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_FLOAT_EQ(slider->progress()->getScaleX(), 1.f);
    EXPECT_FLOAT_EQ(slider->progress()->getScaleY(), 1.f);
}

TEST_F(GlSliderTest, PressedBallGrowsWithoutAPressedPicture)
{
    place(Slider::create(kBar, kBall));
    const std::vector<unsigned char> white{255, 255, 255, 255};
    // The 20 x 20 white ball at percent 0 spans scene x 10..30, y 70..90.
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(20, 85), white);
    EXPECT_NE(pixelFromBottom(20, 90), white);
    down(20, 80);
    director->mainLoop();
    // A ball 22 points high around y 80 spans 69..91, which now covers row 90.
    EXPECT_EQ(pixelFromBottom(20, 90), white) << "a tenth larger while pressed";
    up(20, 80);
    director->mainLoop();
    EXPECT_NE(pixelFromBottom(20, 90), white);
}

} // namespace
