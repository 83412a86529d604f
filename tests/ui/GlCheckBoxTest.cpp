/*
 * Checks check boxes by taps and drawn pixels: the order in which listeners hear of a tap, the
 * pressed and disabled looks, and when a picture is loaded again or cloned. place() centres a box
 * at (120, 80) in a 240 x 160 scene, tap() presses and releases there, and drawnAt() draws a frame
 * before it reads a pixel. Since the box and the cross share a centre, the colour at that point
 * tells whether the cross is shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Sprite.h"
#include "ui/CheckBox.h"

using namespace kite;
using kite::ui::CheckBox;
using kite::ui::Widget;

namespace {

// Images made by tools/make_ui_fixtures.py.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";
// The pictures differ in colour at the centre, as the checks below rely on: green box, white
// cross, blue disabled box and magenta disabled cross.
const std::string kBox = kUi + "solid-100x50.png";
const std::string kCross = kUi + "ball-20x20.png";
const std::string kBoxOff = kUi + "solid-100x40.png";
const std::string kCrossOff = kUi + "nine.png";

std::string rgb(const std::vector<unsigned char>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class GlCheckBoxTest : public test::UiSceneFixture
{
protected:
    GlCheckBoxTest() : UiSceneFixture("check-box", 240, 160) {}

    CheckBox* place(CheckBox* box)
    {
        box->setPosition(Vec2(120, 80));
        scene->addChild(box);
        director->mainLoop();
        return box;
    }
    void tap()
    {
        down(120, 80);
        up(120, 80);
    }
    std::vector<unsigned char> drawnAt(int x, int y)
    {
        director->mainLoop();
        return pixelFromBottom(x, y);
    }
};

TEST_F(GlCheckBoxTest, TapReportsTouchAndClickBeforeTheSelection)
{
    CheckBox* box = place(CheckBox::create(kBox, kCross));
    EXPECT_FALSE(box->isSelected());
    std::vector<std::string> calls;
    box->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            calls.push_back("ended");
    });
    box->addClickEventListener([&](Ref*) { calls.push_back("click"); });
    box->addEventListener([&](Ref* sender, CheckBox::EventType type) {
        EXPECT_EQ(sender, box);
        calls.push_back(type == CheckBox::EventType::SELECTED ? "selected" : "unselected");
    });
    // This listener gets a plain int: 0 for selected and 1 for unselected.
    box->addStudioEventListener([&](Ref*, int type) { calls.push_back("studio " + std::to_string(type)); });

    tap();
    // The touch and click listeners run before the selection events, so a click handler is called
    // ahead of the news that the state changed.
    EXPECT_EQ(calls, (std::vector<std::string>{"ended", "click", "selected", "studio 0"}));
    EXPECT_TRUE(box->isSelected());

    // setSelected reports nothing; the tap after it unselects.
    calls.clear();
    // Two changes that end where they began: both would have been reported if setters reported,
    // and the box is still selected for the next tap.
    box->setSelected(false);
    box->setSelected(true);
    EXPECT_TRUE(calls.empty());
    tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"ended", "click", "unselected", "studio 1"}));
    EXPECT_FALSE(box->isSelected());

    // A touch that ends outside is no tap.
    calls.clear();
    down(120, 80);
    // (10, 10) is well outside the box, which spans x 70 to 170 and y 55 to 105.
    move(10, 10);
    up(10, 10);
    EXPECT_FALSE(box->isSelected());
    EXPECT_TRUE(calls.empty());
}

TEST_F(GlCheckBoxTest, PressedAndDisabledLooks)
{
    const std::string background = rgb(pixelFromBottom(0, 0));
    struct Case
    {
        const char* name;
        bool disabledPictures;
        bool selected;
        // At the box's centre and beside the cross while disabled.
        std::string centre;
        // When set, the centre is tested for greyness and the centre string of that row is not
        // used.
        bool grey;
    };
    const Case cases[] = {
        {"no disabled pictures, selected", false, true, "", true},
        {"no disabled pictures, unselected", false, false, "", true},
        {"disabled pictures, selected", true, true, "255,0,255", false},
        {"disabled pictures, unselected", true, false, "0,0,255", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty second name means no pressed picture, so both kinds of box zoom on press as
        // tested below.
        CheckBox* box = place(c.disabledPictures ? CheckBox::create(kBox, "", kCross, kBoxOff, kCrossOff)
                                                 : CheckBox::create(kBox, kCross));
        box->setSelected(c.selected);
        // The white cross covers the centre when selected; otherwise the green of the box shows
        // through.
        EXPECT_EQ(rgb(drawnAt(120, 80)), c.selected ? "255,255,255" : "0,255,0");

        // No pressed picture: box and cross grow by a tenth (100 wide → 110).
        down(120, 80);
        EXPECT_EQ(rgb(drawnAt(67, 80)), "0,255,0");
        // Cancelled and not released: a release here would count as a tap and flip the selection
        // the case is about.
        cancel(120, 80);
        EXPECT_EQ(rgb(drawnAt(67, 80)), background);

        box->setBright(false);
        const auto centre = drawnAt(120, 80);
        if (c.grey) {
            EXPECT_NEAR(centre[0], centre[1], 2) << "grey box, no cross";
            EXPECT_NEAR(centre[1], centre[2], 2);
            // The cross would give 255 here, so a selected box that still drew it would fail
            // although white is as even as grey.
            EXPECT_LT(centre[0], 220) << "no white cross";
        } else {
            EXPECT_EQ(rgb(centre), c.centre);
        }
        // Cleared away so that the next box is not drawn over this one or touched together with
        // it.
        box->removeFromParent();
    }
}

TEST_F(GlCheckBoxTest, LoadsSkipTheSameNameAndType)
{
    CheckBox* box = CheckBox::create(kBox, kCross);
    EXPECT_EQ(box->getContentSize(), Size(100, 50));
    auto* renderer = static_cast<Sprite*>(box->getVirtualRenderer());
    // An odd size set by hand works as a marker: a reload would put the picture's own size back,
    // so 7 x 7 surviving means that nothing was loaded.
    renderer->setContentSize(Size(7, 7));
    box->loadTextureBackGround(kBox);
    EXPECT_EQ(renderer->getContentSize(), Size(7, 7)) << "the same name and type load nothing";
    // A different name does load, and the box takes the new height of 40.
    box->loadTextureBackGround(kBoxOff);
    EXPECT_EQ(box->getContentSize(), Size(100, 40));

    box->setSelected(true);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    // The size is that of the second picture, so the copy follows what the box shows now and not
    // what it was created with.
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(100, 40));
    EXPECT_EQ(copy->getDescription(), "CheckBox");
}

} // namespace
