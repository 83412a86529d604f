/*
 * Checks buttons by real touches and drawn pixels: the zoom on press, the title label, sizing, the
 * normal, pressed and grey looks, and cloning. Most tests put a button at the centre of a 240 x
 * 160 scene with place(), press it through down() and up(), and then either read the scale of its
 * renderers or read back a pixel with drawnAt(). step() moves actions on without drawing, while
 * drawnAt() runs a whole frame first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Label.h"
#include "base/Scheduler.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

using namespace kite;
using kite::ui::Button;
using kite::ui::Scale9Sprite;

namespace {

// Images made by tools/make_ui_fixtures.py.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";
// The sizes in the names matter: the tests work out edges, scales and expected content sizes from
// 100 x 50 and 100 x 40.
const std::string kGreen = kUi + "solid-100x50.png";
const std::string kBlue = kUi + "solid-100x40.png";

class GlButtonTest : public test::UiSceneFixture
{
protected:
    GlButtonTest() : UiSceneFixture("button", 240, 160) {}

    // A button centred at (120, 80), in the scene.
    Button* place(Button* button)
    {
        button->setPosition(Vec2(120, 80));
        scene->addChild(button);
        // One frame runs so that the button has been through the scene before a test touches it.
        director->mainLoop();
        return button;
    }
    void step(float dt) { director->getScheduler()->update(dt); }
    std::vector<unsigned char> drawnAt(int x, int y)
    {
        // The frame comes first; otherwise the pixel would still show the state before the last
        // touch or setter.
        director->mainLoop();
        return pixelFromBottom(x, y);
    }
};

TEST_F(GlButtonTest, PressZoomsByPictureAndPressedAction)
{
    struct Case
    {
        const char* name;
        std::string pressed;
        bool pressedAction;
        // Right after the press, then after 0.05 s more.
        float shownScale, shownScaleLater;
        bool pressedShown;
        float titleScale;
    };
    // Without a pressed picture the normal one jumps to 1.1 at once, whatever the action flag
    // says. With one, the picture starts at 1 and grows over time if the action is on.
    const Case cases[] = {
        {"normal picture only", "", false, 1.1f, 1.1f, false, 1.1f},
        {"normal picture only, action on", "", true, 1.1f, 1.1f, false, 1.1f},
        {"pressed picture, no action", kBlue, false, 1.f, 1.f, true, 1.f},
        {"pressed picture, action", kBlue, true, 1.f, 1.1f, true, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = place(Button::create(kGreen, c.pressed));
        button->setPressedActionEnabled(c.pressedAction);
        button->setTitleText("go");
        // Taken before the press, because getVirtualRenderer() answers by the current state and
        // gives another node while highlighted.
        Node* normal = button->getVirtualRenderer();
        Label* title = button->getTitleRenderer();
        ASSERT_NE(title, nullptr);

        down(120, 80);
        // While highlighted the virtual renderer is the pressed one, picture or not.
        Node* pressed = button->getVirtualRenderer();
        ASSERT_NE(pressed, normal);
        Node* shown = c.pressedShown ? pressed : normal;
        EXPECT_EQ(normal->isVisible(), !c.pressedShown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FLOAT_EQ(shown->getScaleX(), c.shownScale);
        // An action takes its first step as its start.
        for (float dt : {0.f, 0.03f, 0.03f})
            step(dt);
        // The steps add up to 0.06 s, just past the 0.05 s of the table, so the zoom has reached
        // its end value and does not overshoot.
        EXPECT_FLOAT_EQ(shown->getScaleX(), c.shownScaleLater);
        EXPECT_FLOAT_EQ(shown->getScaleY(), c.shownScaleLater);
        EXPECT_FLOAT_EQ(title->getScaleX(), c.titleScale);

        up(120, 80);
        EXPECT_TRUE(normal->isVisible());
        EXPECT_FLOAT_EQ(normal->getScaleX(), 1.f);
        if (c.pressedShown) {
            EXPECT_FALSE(shown->isVisible());
        }
        if (!c.pressedShown || c.pressedAction) {
            EXPECT_FLOAT_EQ(title->getScaleX(), 1.f) << "the title returns on release";
        }
        // The next case places its button on the same spot, and this one would lie there too and
        // could take its touches.
        button->removeFromParent();
    }
}

TEST_F(GlButtonTest, TitleIsMadeOnFirstUseAndKeepsTruncatedSize)
{
    Button* button = Button::create(kGreen);
    button->setTitleText("");
    EXPECT_EQ(button->getTitleRenderer(), nullptr) << "an unchanged empty title makes no label";
    EXPECT_EQ(button->getTitleFontName(), "");
    EXPECT_EQ(button->getTitleColor(), Color3B::WHITE);

    struct Case
    {
        float given;
        float stored;
    };
    // The fraction is cut towards zero, not rounded down: 18.7 becomes 18, and -3.9 becomes -3
    // rather than -4.
    for (const Case& c : {Case{18.7f, 18.f}, Case{10.f, 10.f}, Case{-3.9f, -3.f}}) {
        button->setTitleFontSize(c.given);
        EXPECT_FLOAT_EQ(button->getTitleFontSize(), c.stored) << c.given;
    }
    // The title is still empty text, yet a label exists by now: styling the title makes one as
    // well.
    ASSERT_NE(button->getTitleRenderer(), nullptr);

    button->setTitleFontSize(12.f);
    button->setTitleFontName("NoSuchFontFile");
    EXPECT_EQ(button->getTitleFontName(), "NoSuchFontFile");
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 12.f) << "a system font at the stored size";

    button->setTitleColor(Color3B(10, 20, 30));
    EXPECT_EQ(button->getTitleColor(), Color3B(10, 20, 30));
}

TEST_F(GlButtonTest, SizeFollowsPictureTitleOrBoth)
{
    // A title alone sizes a button without a normal picture; unify-size takes the larger per axis.
    Button* titled = Button::create();
    titled->setTitleText("a rather long title");
    // Text measures depend on the installed fonts, so the title's size is measured here and not
    // written as a number.
    const Size title = titled->getTitleRenderer()->getContentSize();
    // The unified case below needs a title wider than the 100 wide picture. With a title of 130 x
    // 24, say, the larger of each axis gives 130 x 50.
    ASSERT_GT(title.width, 100.f);
    EXPECT_EQ(titled->getContentSize(), title);

    Button* unified = Button::create(kGreen);
    unified->setUnifySizeEnabled(true);
    unified->setTitleText("a rather long title");
    EXPECT_EQ(unified->getContentSize(), Size(title.width, 50.f));

    Button* fixed = Button::create(kGreen);
    // With the adaption off the button keeps its set size and the picture is stretched to it: 200
    // / 100 and 100 / 50 both give 2, with the picture centred at (100, 50).
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setContentSize(Size(200, 100));
    place(fixed);
    EXPECT_FLOAT_EQ(fixed->getVirtualRenderer()->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(fixed->getVirtualRenderer()->getScaleY(), 2.f);
    EXPECT_TRUE(fixed->getVirtualRenderer()->getPosition().equals(Vec2(100, 50)));

    // No picture: scale 1, left where it was.
    Button* empty = Button::create();
    empty->ignoreContentAdaptWithSize(false);
    empty->setContentSize(Size(200, 100));
    place(empty);
    EXPECT_FLOAT_EQ(empty->getVirtualRenderer()->getScaleX(), 1.f);
    EXPECT_TRUE(empty->getVirtualRenderer()->getPosition().equals(Vec2::ZERO));
}

// Leaves out alpha and needs at least three bytes; as text, a failed comparison shows the colour.
std::string rgb(const std::vector<unsigned char>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST_F(GlButtonTest, DrawsNormalPressedAndGreyLooks)
{
    // Sampled in a corner before a button is placed, so the test does not depend on the scene's
    // clear colour.
    const std::string background = rgb(pixelFromBottom(0, 0));
    // Green 100 x 50 spans x 70..170, y 55..105.
    Button* zoomOnly = place(Button::create(kGreen));
    EXPECT_EQ(rgb(drawnAt(120, 80)), "0,255,0");
    // x = 67 lies 3 outside the left edge at 70. Zoomed to 110 wide the button spans 65 to 175,
    // which covers it, so this one pixel tells the two states apart.
    EXPECT_EQ(rgb(drawnAt(67, 80)), background);
    down(120, 80);
    EXPECT_EQ(rgb(drawnAt(67, 80)), "0,255,0") << "the pressed picture grows by a tenth";
    up(120, 80);
    EXPECT_EQ(rgb(drawnAt(67, 80)), background);

    zoomOnly->setBright(false);
    const auto grey = drawnAt(120, 80);
    // Grey means nearly equal channels; the limits 60 and 220 below rule out plain black and
    // white, which would pass that too.
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    EXPECT_GT(grey[0], 60);
    EXPECT_LT(grey[0], 220);
    zoomOnly->setBright(true);
    EXPECT_EQ(rgb(drawnAt(120, 80)), "0,255,0") << "bright again, normal colours";
    zoomOnly->removeFromParent();

    // With a pressed picture the press shows it instead.
    place(Button::create(kGreen, kBlue));
    // Read at the centre, where both pictures have paint, so the colour alone says which one is
    // shown.
    down(120, 80);
    EXPECT_EQ(rgb(drawnAt(120, 80)), "0,0,255");
    up(120, 80);
    EXPECT_EQ(rgb(drawnAt(120, 80)), "0,255,0");
}

TEST_F(GlButtonTest, CloneCopiesPicturesTitleAndZoom)
{
    Button* model = Button::create(kGreen, kBlue);
    model->setTitleText("ok");
    model->setTitleFontSize(14.f);
    model->setZoomScale(0.3f);
    // clone() is declared for widgets in general, so the cast also proves that the copy is a
    // Button.
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Button");
    // The picture's own size shows that the copy loaded it, not just that it kept a name.
    EXPECT_EQ(copy->getNormalTextureSize(), Size(100, 50));
    EXPECT_EQ(copy->getTitleText(), "ok");
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 14.f);
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->isTouchEnabled());
}

} // namespace
