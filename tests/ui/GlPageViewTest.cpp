/*
 * Drives a page view of three 300-wide pages with simulated touches and checks when a release
 * turns the page, when it returns and how often the listener is told. pages() settles the view on
 * a chosen page and then zeroes the shared counter, so a test counts just its own events. Drags
 * move the pages directly, while the animation after a release advances through step(), which
 * feeds the scheduler fixed time slices; positions therefore depend on the number of steps and not
 * on real time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Scheduler.h"
#include "ui/PageView.h"
#include "ui/UiTestSupport.h"

using namespace kite;
using namespace kite::ui;

namespace {

class GlPageViewTest : public test::UiSceneFixture
{
protected:
    GlPageViewTest() : UiSceneFixture("page-view", 320, 320) {}

    // Three 300 × 200 pages at (10, 10), laid out on page `current`, logging TURNING.
    PageView* pages(ssize_t current)
    {
        PageView* made = PageView::create();
        made->setContentSize(Size(300, 200));
        made->setPosition(Vec2(10, 10));
        for (int i = 0; i < 3; ++i)
            made->addPage(Layout::create());
        // Counts whatever event arrives, without looking at its type.
        made->addEventListener([this](Ref*, PageView::EventType) { ++turnings; });
        scene->addChild(made);
        made->scrollToPage(current);
        made->forceDoLayout();
        // Lets the view settle on the page before the counter is reset; an event from this setup
        // would otherwise be counted by the test.
        step(0.05f, 1);
        turnings = 0;
        return made;
    }
    void step(float dt, int count)
    {
        for (int i = 0; i < count; ++i)
            director->getScheduler()->update(dt);
    }
    // Moves in four equal parts: 250 by -160 passes 210, 170, 130 and 90. The height of 100 is
    // inside the view, which spans y 10 to 210.
    void dragX(float fromX, float byX)
    {
        down(fromX, 100);
        for (int i = 1; i <= 4; ++i)
            move(fromX + byX * static_cast<float>(i) / 4.f, 100);
        up(fromX + byX, 100);
    }

    int turnings = 0;
};

TEST_F(GlPageViewTest, ReleasePastHalfTheWidthTurnsOtherwiseReturnsAndEitherWayTurningOnce)
{
    struct Case
    {
        const char* name;
        float fromX;
        float byX;
        ssize_t page;
    };
    // The threshold is half the width, 150, so 160 turns the page and 140 does not. In each case
    // the finger stays within the view's x range of 10 to 310.
    const Case cases[] = {
        {"160 left turns forward", 250, -160, 2},
        {"140 left returns", 250, -140, 1},
        {"160 right turns back", 50, 160, 0},
        {"140 right returns", 50, 140, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageView* view = pages(1);
        ASSERT_FLOAT_EQ(view->getPage(1)->getPositionX(), 0.f);

        dragX(c.fromX, c.byX);
        EXPECT_NEAR(view->getPage(1)->getPositionX(), c.byX, 1.f) << "the pages follow the finger";
        // The index changes on release, before the animation has moved anything.
        EXPECT_EQ(view->getCurPageIndex(), c.page);
        step(0.05f, 3);
        EXPECT_EQ(turnings, 0) << "still under way after 0.15 s";
        // The animation ends between 0.15 s and 0.25 s. The four further steps below show that no
        // second event follows.
        step(0.05f, 2);
        EXPECT_EQ(turnings, 1);
        EXPECT_NEAR(view->getPage(c.page)->getPositionX(), 0.f, 1e-3f);
        step(0.05f, 4);
        EXPECT_EQ(turnings, 1);
        view->removeFromParent();
    }
}

TEST_F(GlPageViewTest, EndPagesCannotBeDraggedPastTheViewAndSnapBackAtOnce)
{
    PageView* view = pages(2);
    dragX(250, -160);
    EXPECT_FLOAT_EQ(view->getPage(2)->getPositionX(), 0.f) << "the last page stops at the right edge";
    EXPECT_EQ(view->getCurPageIndex(), 2);
    step(0.05f, 1);
    EXPECT_EQ(turnings, 1) << "it was animated back, over no distance";

    // Pulled past the threshold by a caller: a release puts it back in the same step, silently.
    for (Layout* page : view->getPages())
        page->setPositionX(page->getPositionX() - 200.f);
    turnings = 0;
    // A touch without any move is enough to make the view check its position. The last page stands
    // at -200, beyond the threshold of 150, yet there is no page after it to turn to.
    down(150, 100);
    up(150, 100);
    EXPECT_FLOAT_EQ(view->getPage(2)->getPositionX(), 0.f);
    step(0.05f, 8);
    EXPECT_EQ(turnings, 0);
    EXPECT_EQ(view->getCurPageIndex(), 2);
}

TEST_F(GlPageViewTest, CustomThresholdTurnsSoonerAndHalfTheWidthComesBack)
{
    PageView* view = pages(1);
    // With a threshold of 50 a drag of 60 turns the page; half the width would have needed more
    // than 150.
    view->setCustomScrollThreshold(50);
    dragX(250, -60);
    EXPECT_EQ(view->getCurPageIndex(), 2);
    // 0.25 s lets the turn finish, so the next drag starts from a page at rest.
    step(0.05f, 5);

    view->setUsingCustomScrollThreshold(false);
    dragX(50, 60);
    EXPECT_EQ(view->getCurPageIndex(), 2) << "60 is under half the width";
    EXPECT_FLOAT_EQ(view->getCustomScrollThreshold(), 150.f);
}

TEST_F(GlPageViewTest, ChildKeepsTheTouchUntilTheFingerMovesMoreThanFivePointsSideways)
{
    PageView* view = pages(1);
    Widget* button = Widget::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setPosition(Vec2(150, 100));
    button->setTouchEnabled(true);
    view->addWidgetToPage(button, 1, false);

    // The button covers scene x 110 to 210 and y 60 to 160, so the touch starts on it.
    down(160, 110);
    move(164, 130); // 20 up, 4 sideways
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(view->getPage(1)->getPositionX(), 0.f);
    move(170, 130);
    EXPECT_FALSE(button->isHighlighted());
    // The finger is now 10 points from where it went down, but the page moves by the last step
    // alone, 164 to 170.
    EXPECT_NEAR(view->getPage(1)->getPositionX(), 6.f, 0.1f);
    up(170, 130);
    step(0.05f, 5);
    EXPECT_EQ(turnings, 1) << "animated back";
    EXPECT_EQ(view->getCurPageIndex(), 1);
}

TEST_F(GlPageViewTest, RemovingTheCurrentLastPageMovesToTheNewLastAtTheNextLayout)
{
    PageView* view = pages(2);
    view->removePageAtIndex(2);
    // Until the next layout the index still names the removed page, although the pages left are 0
    // and 1.
    EXPECT_EQ(view->getCurPageIndex(), 2);
    dragX(250, -100); // must not reach the removed page
    view->forceDoLayout();
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_FLOAT_EQ(view->getPage(1)->getPositionX(), 0.f);
    // A page view places its pages itself, so a request for another layout type has no effect.
    view->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), Layout::Type::ABSOLUTE);
}

} // namespace
