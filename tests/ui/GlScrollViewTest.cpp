/*
 * Drives a ScrollView with simulated touches and hand-fed time, then checks where the content's
 * edges come to rest, which events are told and, in some tests, which pixels are drawn. Tests
 * build their view with view(), whose listener appends to the shared `events` log. Touches move
 * the content at once, while throws, spring-backs and timed scrolls advance as step() feeds the
 * scheduler. The log is cleared right before the phase under test, so what it holds afterwards
 * belongs to that phase. Content scrolled to its top has y = view height − content height, and y =
 * 0 shows its bottom.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>

#include "support/LogCapture.h"

#include "2d/ActionComposite.h"
#include "2d/ActionInstant.h"
#include "2d/ActionManager.h"
#include "2d/LayerColor.h"
#include "base/Scheduler.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"

using namespace kite;
using namespace kite::ui;

namespace {

using SE = ScrollView::EventType;
using Events = std::vector<SE>;

// A value outside the listed cases gives "?", so a failure message can still be built from it.
const char* eventName(SE event)
{
    switch (event) {
    case SE::SCROLL_TO_TOP:
        return "to top";
    case SE::SCROLL_TO_BOTTOM:
        return "to bottom";
    case SE::SCROLL_TO_LEFT:
        return "to left";
    case SE::SCROLL_TO_RIGHT:
        return "to right";
    case SE::SCROLLING:
        return "scrolling";
    case SE::BOUNCE_TOP:
        return "bounce top";
    case SE::BOUNCE_BOTTOM:
        return "bounce bottom";
    case SE::BOUNCE_LEFT:
        return "bounce left";
    case SE::BOUNCE_RIGHT:
        return "bounce right";
    }
    return "?";
}

// Sequences are compared as words, so that a mismatch prints readable event names.
std::vector<std::string> names(const Events& events)
{
    std::vector<std::string> out;
    for (SE event : events)
        out.emplace_back(eventName(event));
    return out;
}

// The events with repeats folded: "scrolling x3, to top".
std::string runs(const Events& events)
{
    std::string out;
    // The loop header has no increment: i moves to the end of each run. An event equals itself, so
    // a run is at least one long and the loop ends. For scrolling, scrolling, to top, i goes 0, 2,
    // 3 and the result is "scrolling x2, to top".
    for (size_t i = 0; i < events.size();) {
        size_t end = i;
        while (end < events.size() && events[end] == events[i])
            ++end;
        out += (out.empty() ? "" : ", ") + std::string(eventName(events[i]));
        if (end - i > 1)
            out += " x" + std::to_string(end - i);
        i = end;
    }
    return out;
}

class GlScrollViewTest : public test::UiSceneFixture
{
protected:
    GlScrollViewTest() : UiSceneFixture("scroll-view", 320, 640) {}

    // A running view with its corner at `at`, logging its events.
    ScrollView* view(const Vec2& at, const Size& size, const Size& inner,
                     ScrollView::Direction direction = ScrollView::Direction::VERTICAL)
    {
        ScrollView* made = ScrollView::create();
        made->setDirection(direction);
        // The view's size goes in before the inner size, because the inner size is raised to at
        // least that of the view.
        made->setContentSize(size);
        made->setPosition(at);
        made->setInnerContainerSize(inner);
        // The listener captures the fixture, so the log is shared by all views a test makes; tests
        // that loop must clear it between rounds or rely on the clear below.
        made->addEventListener([this](Ref*, SE event) { events.push_back(event); });
        scene->addChild(made);
        // Drops anything told during set-up, so a test's log starts empty.
        events.clear();
        return made;
    }
    // Fixed frame steps through the director's scheduler, as the frame loop runs them.
    void step(float dt, int count)
    {
        // Only the scheduler runs here and nothing is drawn; tests that read pixels call
        // mainLoop() as well.
        for (int i = 0; i < count; ++i)
            director->getScheduler()->update(dt);
    }
    // A finger from `from` by `by`, in `moves` equal steps, not lifted.
    void drag(const Vec2& from, const Vec2& by, int moves)
    {
        down(from.x, from.y);
        for (int i = 1; i <= moves; ++i) {
            // Each point is worked out from the start instead of added to the last one, so
            // rounding does not build up and the last move lands on from + by. No time passes
            // between the moves, and the caller has to send up() itself.
            const Vec2 at = from + by * (static_cast<float>(i) / static_cast<float>(moves));
            move(at.x, at.y);
        }
    }
    std::vector<unsigned char> rgb(int x, int y)
    {
        std::vector<unsigned char> p = pixelFromBottom(x, y);
        // Alpha is cut off so that a pixel can be compared with a plain red, green, blue triple.
        p.resize(3);
        return p;
    }
    int count(SE wanted) const
    {
        int n = 0;
        for (SE event : events)
            n += event == wanted ? 1 : 0;
        return n;
    }

    Events events;
};

// The four edges of a 100 × 300 view with bounce on: dragged far, the content stops a third of the
// way in, and on release springs back in 0.2 s, saying so once on release and once on arrival.
TEST_F(GlScrollViewTest, BounceZonesAreAThirdOfTheViewAndTheContentSpringsBackInATwoTenths)
{
    // One edge under test. `edge` is a pointer to the boundary getter, which lets the same checks
    // run for all four sides, measured in the view's own coordinates. The limits are a third of
    // the view's size along the drag: 300 − 100 = 200 for the top, 100 for the bottom, 33.3 for
    // the left and 100 − 33.3 = 66.7 for the right.
    struct Case
    {
        const char* name;
        ScrollView::Direction direction;
        Vec2 fingerBy;
        float (Widget::*edge)() const;
        float limit;   // the edge when dragged far
        float resting; // the edge back in place
        SE clamp;
        SE bounce;
    };
    const Case cases[] = {
        {"down", ScrollView::Direction::VERTICAL, Vec2(0, -500), &Widget::getTopBoundary, 200.f, 300.f,
         SE::SCROLL_TO_TOP, SE::BOUNCE_TOP},
        {"up", ScrollView::Direction::VERTICAL, Vec2(0, 500), &Widget::getBottomBoundary, 100.f, 0.f,
         SE::SCROLL_TO_BOTTOM, SE::BOUNCE_BOTTOM},
        {"right", ScrollView::Direction::HORIZONTAL, Vec2(500, 0), &Widget::getLeftBoundary, 100.f / 3.f, 0.f,
         SE::SCROLL_TO_LEFT, SE::BOUNCE_LEFT},
        {"left", ScrollView::Direction::HORIZONTAL, Vec2(-500, 0), &Widget::getRightBoundary, 200.f / 3.f, 100.f,
         SE::SCROLL_TO_RIGHT, SE::BOUNCE_RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* scroll = view(Vec2(100, 100), Size(100, 300), Size(300, 900), c.direction);
        scroll->setBounceEnabled(true);
        Layout* inner = scroll->getInnerContainer();
        // The content starts at its top with its bottom edge at −600, so an upward drag of 500
        // would end at −100 and not reach the bounce zone. The leftward case needs no such jump:
        // its 200 points of travel are less than the drag.
        if (c.fingerBy.y > 0)
            scroll->jumpToBottom();

        drag(Vec2(150, 250), c.fingerBy, 10);
        EXPECT_NEAR((inner->*c.edge)(), c.limit, 1e-3f);
        // Each of the ten moves tells one SCROLLING, including those where the content is already
        // held at its limit.
        EXPECT_EQ(count(SE::SCROLLING), 10);
        EXPECT_GT(count(c.clamp), 0);

        // Cleared before the release, because the release itself tells the clamp event once more
        // and that one is part of the expected pair.
        events.clear();
        const Vec2 end = Vec2(150, 250) + c.fingerBy;
        up(end.x, end.y);
        // Half of the 0.2 s spring-back: the top edge, for one, is then at (200 + 300) / 2 = 250.
        // The three steps that follow bring the total to 0.25 s, past the end.
        step(0.05f, 2);
        EXPECT_NEAR((inner->*c.edge)(), (c.limit + c.resting) / 2.f, 0.01f) << "half-way after 0.1 s";
        step(0.05f, 3);
        EXPECT_NEAR((inner->*c.edge)(), c.resting, 1e-3f);
        // The whole log is compared, so the spring-back must tell no SCROLLING of its own.
        EXPECT_EQ(names(events), names({c.clamp, c.bounce}));
        scroll->removeFromParent();
    }
}

// Both ways at once: a diagonal drag clamps on the two edges it heads for, and only those, and the
// content springs back on both axes.
TEST_F(GlScrollViewTest, DiagonalDragClampsAndBouncesOnlyTheEdgesItHeadsFor)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(100, 300), Size(300, 900), ScrollView::Direction::BOTH);
    scroll->setBounceEnabled(true);
    Layout* inner = scroll->getInnerContainer();

    // The finger ends at (650, −250), outside the 320 × 640 scene; the drag still counts in full.
    // Both axes go past their limits of 33.3 and 100 points.
    drag(Vec2(150, 250), Vec2(500, -500), 10);
    EXPECT_NEAR(inner->getLeftBoundary(), 100.f / 3.f, 1e-3f);
    EXPECT_NEAR(inner->getTopBoundary(), 200.f, 1e-3f);
    EXPECT_GT(count(SE::SCROLL_TO_LEFT), 0);
    EXPECT_GT(count(SE::SCROLL_TO_TOP), 0);
    EXPECT_EQ(count(SE::SCROLL_TO_RIGHT), 0);
    EXPECT_EQ(count(SE::SCROLL_TO_BOTTOM), 0);

    events.clear();
    up(650, -250);
    // 0.25 s in all, longer than the 0.2 s spring-back.
    step(0.05f, 5);
    EXPECT_NEAR(inner->getLeftBoundary(), 0.f, 1e-3f);
    EXPECT_NEAR(inner->getTopBoundary(), 300.f, 1e-3f);
    EXPECT_GT(count(SE::BOUNCE_TOP), 0);
    EXPECT_EQ(count(SE::BOUNCE_RIGHT), 0);
    EXPECT_EQ(count(SE::BOUNCE_BOTTOM), 0);
}

// A diagonal spring-back heads for a corner and reaches both of its edges in the same step: each
// edge says so once, however the frame steps round the way there.
TEST_F(GlScrollViewTest, DiagonalSpringBackSaysSoForEachEdgeItReaches)
{
    // A corner the content springs back to. The signs in `fingerBy` are multiplied by each pull,
    // giving the same pull towards all four corners.
    struct Corner
    {
        const char* name;
        bool fromBottom; // the content starts scrolled to its bottom
        Vec2 fingerBy;   // the drag's direction; its length comes from the pull below
        SE horizontal;
        SE vertical;
    };
    const Corner corners[] = {
        {"top left", false, Vec2(1, -1), SE::BOUNCE_LEFT, SE::BOUNCE_TOP},
        {"top right", false, Vec2(-1, -1), SE::BOUNCE_RIGHT, SE::BOUNCE_TOP},
        {"bottom left", true, Vec2(1, 1), SE::BOUNCE_LEFT, SE::BOUNCE_BOTTOM},
        {"bottom right", true, Vec2(-1, 1), SE::BOUNCE_RIGHT, SE::BOUNCE_BOTTOM},
    };
    // Pulled to the bounce zones' limits, or only a little and unevenly.
    const Vec2 pulls[] = {Vec2(500, 500), Vec2(20, 50), Vec2(37, 11)};
    // The step length decides how the fractions add up on the way, so arrival on both edges is
    // tried with several of them.
    const float frameSteps[] = {0.05f, 1.f / 60.f, 1.f / 30.f};
    for (const Corner& corner : corners) {
        for (const Vec2& pull : pulls) {
            for (float dt : frameSteps) {
                SCOPED_TRACE(std::string(corner.name) + ", pulled " + std::to_string(pull.x) + " x " +
                             std::to_string(pull.y) + ", steps of " + std::to_string(dt) + " s");
                ScrollView* scroll = view(Vec2(100, 100), Size(100, 300), Size(300, 900), ScrollView::Direction::BOTH);
                scroll->setBounceEnabled(true);
                if (corner.fromBottom)
                    scroll->jumpToBottom();
                // The content must start against the edge it will be pulled away from. From the
                // left end, a leftward pull would first use up 200 points of ordinary scrolling
                // and a small one would not enter the bounce zone.
                if (corner.horizontal == SE::BOUNCE_RIGHT)
                    scroll->jumpToPercentHorizontal(100);
                Layout* inner = scroll->getInnerContainer();
                const Vec2 by(corner.fingerBy.x * pull.x, corner.fingerBy.y * pull.y);
                drag(Vec2(150, 250), by, 10);
                up(150 + by.x, 250 + by.y);
                // Cleared after the release, unlike in the edge test above, so the clamp events
                // are gone and exactly two arrivals must remain.
                events.clear();
                // The cast may round the number of steps down, but even one step fewer than 0.3 s
                // holds is still more than the 0.2 s needed: at 1/30 s, eight steps make 0.267 s.
                step(dt, static_cast<int>(0.3f / dt));

                EXPECT_EQ(count(corner.horizontal), 1);
                EXPECT_EQ(count(corner.vertical), 1);
                EXPECT_EQ(events.size(), 2u) << ::testing::PrintToString(names(events));
                if (corner.horizontal == SE::BOUNCE_LEFT)
                    EXPECT_NEAR(inner->getLeftBoundary(), 0.f, 1e-4f);
                else
                    EXPECT_NEAR(inner->getRightBoundary(), 100.f, 1e-4f);
                if (corner.vertical == SE::BOUNCE_TOP)
                    EXPECT_NEAR(inner->getTopBoundary(), 300.f, 1e-4f);
                else
                    EXPECT_NEAR(inner->getBottomBoundary(), 0.f, 1e-4f);
                scroll->removeFromParent();
            }
        }
    }
}

TEST_F(GlScrollViewTest, WithoutBounceTheContentStopsAtTheEdgeOnEveryStep)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(100, 300), Size(100, 900));
    drag(Vec2(150, 250), Vec2(0, -90), 3);
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 300.f);
    // The content already shows its top, so each of the three 30-point moves is told as scrolling
    // and then stopped at the edge, in that order.
    EXPECT_EQ(names(events), names({SE::SCROLLING, SE::SCROLL_TO_TOP, SE::SCROLLING, SE::SCROLL_TO_TOP, SE::SCROLLING,
                                    SE::SCROLL_TO_TOP}));
    up(150, 160);
    // The release must not carry the content past the edge either, so time is run on before
    // looking again.
    step(0.05f, 10);
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 300.f);
}

TEST_F(GlScrollViewTest, InnerContainerIsNeverSmallerThanTheViewAndGrowsDownwards)
{
    ScrollView* scroll = view(Vec2(0, 0), Size(100, 300), Size(50, 50));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 300));
    // The new height goes below: the top edge stays at 300 while the bottom edge moves from 0 to
    // −300.
    scroll->setInnerContainerSize(Size(100, 600));
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 300.f) << "the top edge stays in place";
    // Scrolled to the bottom, the top edge stands at 600. A top edge at 200 after the resize
    // therefore shows that the scroll position was given up, not kept.
    scroll->jumpToBottom();
    scroll->setContentSize(Size(100, 200));
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 200.f) << "a resize shows the top again";
}

// The whole drag decides the throw: its average speed, capped at 1000 points per second, then
// slowed by 1000 points per second squared.
TEST_F(GlScrollViewTest, ThrowFollowsTheAverageSpeedOfTheDrag)
{
    // A drag of `fingerBy` points that lasts `held` seconds. Speed is distance over time, 200 /
    // 0.5 = 400, and a throw at speed v covers v² / 2000 points: 400² / 2000 = 80, and 1000² /
    // 2000 = 500 at the cap.
    struct Case
    {
        const char* name;
        float held;
        float fingerBy;
        float afterHalfSecond; // further travel after release
        float atRest;
    };
    const Case cases[] = {
        // 5000 points per second, capped: 1000 t - 500 t².
        {"fast, capped", 0.1f, 500.f, 375.f, 500.f},
        // 400 points per second: at rest after 0.4 s and 80 points.
        {"slow", 0.5f, 200.f, 80.f, 80.f},
        {"a tap's length throws nothing", 0.016f, 500.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2800 points of travel leave room for the longest case, 500 dragged and 500 thrown, so no
        // edge cuts a throw short.
        ScrollView* scroll = view(Vec2(100, 100), Size(200, 200), Size(200, 3000));
        Layout* inner = scroll->getInnerContainer();
        down(150, 150);
        // This step is the drag's whole duration. It has to come between the touch down and the
        // move, as time passes only through the scheduler.
        step(c.held, 1);
        move(150, 150 + c.fingerBy);
        up(150, 150 + c.fingerBy);
        const float released = inner->getPositionY();
        // Touches reach node space through the camera's inverse: a fraction of a point off.
        EXPECT_NEAR(released, -2800.f + c.fingerBy, 1.f);

        // 25 steps of 0.02 s make the half second, and the 30 after them bring it to 1.1 s, just
        // past the 1 s that the longest throw lasts.
        step(0.02f, 25);
        EXPECT_NEAR(inner->getPositionY() - released, c.afterHalfSecond, 1.f);
        step(0.02f, 30);
        EXPECT_NEAR(inner->getPositionY() - released, c.atRest, 1.f);
        const float rest = inner->getPositionY();
        // Once at rest the content must stay put, so here the position is compared as equal
        // instead of within a point.
        step(0.02f, 20);
        EXPECT_FLOAT_EQ(inner->getPositionY(), rest);
        scroll->removeFromParent();
    }
}

TEST_F(GlScrollViewTest, ChildKeepsTheTouchUpToFivePointsThenTheViewTakesIt)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(200, 200), Size(200, 600));
    Layout* inner = scroll->getInnerContainer();
    std::vector<Widget::TouchEventType> touches;
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(100, 100));
    child->setAnchorPoint(Vec2::ZERO);
    child->setPosition(Vec2(0, 400)); // the visible top of the content: view (0, 0) to (100, 100)
    child->setTouchEnabled(true);
    child->addTouchEventListener([&](Ref*, Widget::TouchEventType type) { touches.push_back(type); });
    bool clicked = false;
    child->addClickEventListener([&](Ref*) { clicked = true; });
    scroll->addChild(child);
    const float start = inner->getPositionY();

    // The view's corner is at (100, 100), so this lands in the middle of the child.
    down(150, 150);
    // Just inside 5 points from where it went down (touches land a fraction of a point off, so
    // the boundary itself cannot be hit exactly through the view).
    move(153, 153.9f);
    EXPECT_TRUE(child->isHighlighted());
    EXPECT_FLOAT_EQ(inner->getPositionY(), start);
    EXPECT_EQ(count(SE::SCROLLING), 0);

    // Now √(3² + 8²) ≈ 8.5 points away, so the view takes over: the child loses its highlight, and
    // the content moves by 158 − 153.9 = 4.1, not by the full 8.
    move(153, 158);
    EXPECT_FALSE(child->isHighlighted());
    EXPECT_NEAR(inner->getPositionY(), start + 4.1f, 0.05f) << "moves by the last step, not from where it went down";
    up(153, 158);
    EXPECT_FALSE(clicked);
    ASSERT_FALSE(touches.empty());
    // The cancel is the last thing the child hears; lifting the finger afterwards adds neither an
    // end nor a click.
    EXPECT_EQ(touches.back(), Widget::TouchEventType::CANCELED);
}

TEST_F(GlScrollViewTest, TimedScrollToHalfWayDeceleratesAndArrivesAtRest)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(200, 200), Size(200, 600));
    Layout* inner = scroll->getInnerContainer();
    // Half of the 400 points of travel: from −400 to −200. Slowing evenly to a stop covers 1 − (1
    // − 0.5)² = 0.75 of the way in half the time, which is −400 + 150 = −250.
    scroll->scrollToPercentVertical(50, 1, true);
    step(0.02f, 25);
    EXPECT_NEAR(inner->getPositionY(), -250.f, 0.5f) << "three quarters of the way after half the time";
    step(0.02f, 30);
    EXPECT_NEAR(inner->getPositionY(), -200.f, 0.5f);
    // A scroll still running would go on telling events even where its movement is too small to
    // see, so the size of the log shows that it has ended.
    const size_t settled = events.size();
    step(0.02f, 10);
    EXPECT_EQ(events.size(), settled) << "stopped";
}

TEST_F(GlScrollViewTest, TimeOfZeroOrLessJumpsAndEndsARunningScroll)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough here, as the lambdas in the table capture nothing.
        void (*scroll)(ScrollView*);
        float y;
    };
    const Case cases[] = {
        {"percent, attenuated, 0", [](ScrollView* s) { s->scrollToPercentVertical(50, 0, true); }, -200.f},
        {"bottom, constant, 0", [](ScrollView* s) { s->scrollToBottom(0, false); }, 0.f},
        {"top, negative", [](ScrollView* s) { s->scrollToTop(-1, true); }, -400.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* scroll = view(Vec2(100, 100), Size(200, 200), Size(200, 600));
        scroll->jumpToPercentVertical(25);
        // Percentages run from −400 at 0 to 0 at 100, so this scroll goes from −300 towards −100
        // and after one step of 0.1 s is still on its way when the call under test comes in.
        scroll->scrollToPercentVertical(75, 1, false);
        step(0.1f, 1);
        c.scroll(scroll);
        EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getPositionY(), c.y);
        // The jump may tell events of its own; what counts is that none follow it.
        events.clear();
        // 1.2 s is longer than the interrupted scroll's full second, so had it survived it would
        // have moved the content by now.
        step(0.1f, 12);
        EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getPositionY(), c.y);
        EXPECT_TRUE(events.empty());
        scroll->removeFromParent();
    }
}

TEST_F(GlScrollViewTest, ViewThatCannotScrollStopsATimedScrollAfterOneStep)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(200, 200), Size(200, 600), ScrollView::Direction::NONE);
    const Vec2 start = scroll->getInnerContainer()->getPosition();
    scroll->scrollToBottom(1, false);
    // Two seconds for a one-second scroll: the single event shows that it ended at its first step
    // and did not run out its time.
    step(0.02f, 100);
    EXPECT_EQ(names(events), names({SE::SCROLLING}));
    EXPECT_TRUE(scroll->getInnerContainer()->getPosition().equals(start));
}

TEST_F(GlScrollViewTest, CornerOperationsNeedBothDirections)
{
    ScrollView* scroll = view(Vec2(0, 0), Size(100, 100), Size(300, 300));
    const Vec2 start = scroll->getInnerContainer()->getPosition();
    // The view is vertical here, so both corner calls must leave the content where it is. A time
    // of 0 would act at once, which is why no steps are needed.
    scroll->jumpToBottomRight();
    scroll->scrollToTopLeft(0, false);
    EXPECT_TRUE(scroll->getInnerContainer()->getPosition().equals(start));
    scroll->jumpToBottom();
    EXPECT_TRUE(scroll->getInnerContainer()->getPosition().equals(Vec2(0, 0)));
    scroll->setDirection(ScrollView::Direction::BOTH);
    scroll->jumpToBottomRight();
    // The right end lies at 100 − 300 = −200.
    EXPECT_TRUE(scroll->getInnerContainer()->getPosition().equals(Vec2(-200, 0)));
}

// A listener that scrolls or jumps has its way: the step that told it neither moves the content
// after it nor ends the scroll it started, a new scroll ends where it was asked to, and its events
// end with it. Without the listener's ask, each start tells the events it always told.
TEST_F(GlScrollViewTest, AScrollOrJumpAListenerAsksForHasItsWay)
{
    using Start = std::function<void(ScrollView*)>;
    // Thrown up at 1000 points per second from 100 points above the bottom.
    const Start throwUp = [this](ScrollView*) {
        down(150, 150);
        step(0.1f, 1);
        move(150, 250);
        up(150, 250);
    };
    struct Case
    {
        const char* name;
        bool bounce;
        // A std::function, because some starts capture the fixture to send touches; `ask` captures
        // nothing and stays a function pointer.
        Start start;
        SE when; // the listener asks the first time it hears this
        void (*ask)(ScrollView*);
        float y;           // where the content ends
        const char* plain; // the events without the ask
    };
    const Case cases[] = {
        {"a timed scroll's arrival at the bottom starts a scroll to the top", false,
         [](ScrollView* s) { s->scrollToBottom(0.5f, false); }, SE::SCROLL_TO_BOTTOM,
         [](ScrollView* s) { s->scrollToTop(0.2f, false); }, -200.f, "scrolling x10, to bottom"},
        {"a throw clamped at the bottom starts a scroll to the top", false, throwUp, SE::SCROLL_TO_BOTTOM,
         [](ScrollView* s) { s->scrollToTop(0.2f, false); }, -200.f, "scrolling x4, to bottom"},
        {"a timed scroll's arrival at the bottom jumps to the top", false,
         [](ScrollView* s) { s->scrollToBottom(0.5f, false); }, SE::SCROLL_TO_BOTTOM,
         [](ScrollView* s) { s->jumpToTop(); }, -200.f, "scrolling x10, to bottom"},
        {"the first step of a slowing scroll jumps to the top and scrolls there", false,
         [](ScrollView* s) { s->scrollToBottom(1.f, true); }, SE::SCROLLING,
         [](ScrollView* s) {
             // After the jump the new scroll has no distance left to cover, yet it must still
             // replace the running one and hold the content at the top.
             s->jumpToTop();
             s->scrollToTop(0.1f, false);
         },
         -200.f, "scrolling x19"},
        {"the first step from half-way jumps to the top and scrolls there, slowing", false,
         [](ScrollView* s) {
             // Starting half-way gives the running scroll another origin and distance than the
             // case above, so left-over values from it would show up as a wrong resting place.
             s->jumpToPercentVertical(50);
             s->scrollToBottom(1.f, true);
         },
         SE::SCROLLING,
         [](ScrollView* s) {
             s->jumpToTop();
             s->scrollToTop(0.1f, true);
         },
         -200.f, "scrolling x19"},
        {"a release past the bottom starts a scroll to the top instead of the spring-back", true,
         [this](ScrollView* s) {
             // 20 points past the bottom stay inside the 33.3-point bounce zone, so the drag
             // itself tells only its two scrolling events, and "to bottom" comes with the release.
             s->jumpToBottom();
             drag(Vec2(150, 150), Vec2(0, 20), 2);
             up(150, 170);
         },
         SE::SCROLL_TO_BOTTOM, [](ScrollView* s) { s->scrollToTop(0.2f, false); }, -200.f,
         "scrolling x2, to bottom, bounce bottom"},
    };
    for (const Case& c : cases) {
        // Each case runs first without the ask, which pins down the events the start tells by
        // itself, and then with it.
        for (bool asking : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asking ? "" : ", not asking"));
            ScrollView* scroll = view(Vec2(100, 100), Size(100, 100), Size(100, 300));
            scroll->setBounceEnabled(c.bounce);
            bool asked = false;
            // This takes the place of the listener that view() set, so it has to fill the log too.
            // It refers to locals of this round, which is fine as long as the view leaves the
            // scene before the round ends.
            scroll->addEventListener([&](Ref*, SE event) {
                events.push_back(event);
                if (asking && !asked && event == c.when) {
                    // Set before the call, so that an event told from inside it cannot ask again.
                    // The flag also keeps a case waiting for SCROLLING from restarting its own
                    // scroll at each step.
                    asked = true;
                    c.ask(scroll);
                }
            });
            c.start(scroll);
            // Two seconds, enough for the longest start of 1 s and the scroll asked for on top.
            step(0.05f, 40);
            Layout* inner = scroll->getInnerContainer();
            if (asking) {
                EXPECT_TRUE(asked);
                // The top is at 100 − 300 = −200, so the asked-for target must win whichever
                // movement was under way.
                EXPECT_NEAR(inner->getPositionY(), c.y, 1e-3f) << runs(events);
                for (SE event : {SE::BOUNCE_TOP, SE::BOUNCE_BOTTOM})
                    EXPECT_EQ(count(event), 0) << "no spring-back: " << runs(events);
            } else {
                EXPECT_EQ(runs(events), c.plain);
            }
            const float rest = inner->getPositionY();
            events.clear();
            // Another second with nothing told and nothing moved, which would expose a scroll that
            // had arrived but was still running.
            step(0.05f, 20);
            EXPECT_EQ(runs(events), "") << "the events ended with the scroll";
            EXPECT_FLOAT_EQ(inner->getPositionY(), rest);
            scroll->removeFromParent();
        }
    }
}

// The layout type lives in the inner container: a clone lays its children out the same way.
TEST_F(GlScrollViewTest, CloneKeepsTheInnerContainersLayoutType)
{
    ScrollView* scroll = view(Vec2(0, 0), Size(100, 100), Size(100, 300));
    scroll->setLayoutType(Layout::Type::VERTICAL);
    auto* clone = dynamic_cast<ScrollView*>(scroll->clone());
    // The cast gives null if the clone is not a ScrollView, and the assert stops the test before
    // the pointer is used.
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(clone->getInnerContainer()->getLayoutType(), Layout::Type::VERTICAL);
}

// Drawn with the scissor: after a drag only the viewport shows, and it shows the moved content.
TEST_F(GlScrollViewTest, ScissorClippedViewShowsOnlyItsViewportAfterADrag)
{
    ScrollView* scroll = view(Vec2(100, 100), Size(100, 100), Size(100, 300));
    scroll->setClippingType(Layout::ClippingType::SCISSOR);
    // With inertia off the release cannot throw the content, so it stays exactly where the finger
    // left it when the frame is drawn.
    scroll->setInertiaScrollEnabled(false);
    // Bands of the content from its bottom: red, blue, green; the view starts on the green top.
    const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Color4B(0, 255, 0, 255)};
    for (int band = 0; band < 3; ++band) {
        LayerColor* layer = LayerColor::create(colours[band], 100, 100);
        layer->setPosition(Vec2(0, 100.f * band));
        scroll->addChild(layer);
    }
    director->mainLoop();
    EXPECT_EQ(rgb(150, 150), (std::vector<unsigned char>{0, 255, 0}));

    // Moves the content up by one band, from y = −200 to −100. On screen red then lies at 0 to
    // 100, blue at 100 to 200 and green at 200 to 300, while the view covers 100 to 200.
    drag(Vec2(150, 120), Vec2(0, 100), 4);
    up(150, 220);
    director->mainLoop();
    EXPECT_EQ(rgb(150, 150), (std::vector<unsigned char>{0, 0, 255})) << "the middle band";
    // This point and the next are 5 points inside the lower and upper borders, so the blue band
    // must fill the view right up to its edges.
    EXPECT_EQ(rgb(150, 105), (std::vector<unsigned char>{0, 0, 255}));
    EXPECT_EQ(rgb(150, 195), (std::vector<unsigned char>{0, 0, 255}));
    EXPECT_EQ(rgb(150, 250), (std::vector<unsigned char>{0, 0, 0})) << "green above is cut";
    EXPECT_EQ(rgb(150, 50), (std::vector<unsigned char>{0, 0, 0})) << "red below is cut";
    EXPECT_EQ(rgb(50, 150), (std::vector<unsigned char>{0, 0, 0}));
}

// The inner container is the view's own part: whatever takes it out is refused with a log line
// naming it, and the view goes on showing its content and scrolling it.
TEST_F(GlScrollViewTest, TheInnerContainerStaysInItsViewWhateverTakesItOut)
{
    // Matched against the captured log, so it has to follow the wording of the message.
    const std::string refusal = "the node is the ScrollView's inner container; a widget's own parts stay in it";
    // One way of taking the inner container out. `refused` tells whether the log line is expected:
    // clearing all protected children keeps the container too, but without a message, as the call
    // is valid for the other children.
    struct Way
    {
        const char* name;
        std::function<void(ScrollView*, Node*)> takeOut;
        bool refused;
    };
    const Way ways[] = {
        {"removeFromParent", [](ScrollView*, Node* inner) { inner->removeFromParent(); }, true},
        {"removeFromParentAndCleanup(false)",
         [](ScrollView*, Node* inner) { inner->removeFromParentAndCleanup(false); }, true},
        {"removeProtectedChild", [](ScrollView* v, Node* inner) { v->removeProtectedChild(inner); }, true},
        {"removeChild", [](ScrollView* v, Node* inner) { v->removeChild(inner); }, true},
        {"RemoveSelf", [](ScrollView*, Node* inner) { inner->runAction(RemoveSelf::create()); }, true},
        {"TargetedAction of RemoveSelf",
         [](ScrollView* v, Node* inner) { v->runAction(TargetedAction::create(inner, RemoveSelf::create())); }, true},
        {"removeAllProtectedChildren", [](ScrollView* v, Node*) { v->removeAllProtectedChildren(); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ScrollView* scroll = view(Vec2(100, 100), Size(100, 100), Size(100, 300));
        scroll->setInertiaScrollEnabled(false);
        LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 100, 200);
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 100, 100);
        green->setPosition(Vec2(0, 200));
        scroll->addChild(blue);
        scroll->addChild(green);
        Node* inner = scroll->getInnerContainer();
        Node* own = Node::create();
        // One of the ways removes this node from its parent, and its parent is read afterwards, so
        // the test holds its own reference until the end of the round.
        own->retain();
        scroll->addProtectedChild(own);
        director->mainLoop();

        // Made anew for each way and before the attempt, so a message from an earlier round cannot
        // satisfy this one.
        test::LogCapture log;
        way.takeOut(scroll, inner);
        // The direct calls act at once, but the RemoveSelf actions act only when a frame runs
        // them; the pixels are read after that.
        director->mainLoop();
        director->mainLoop();
        EXPECT_EQ(log.contains(refusal), way.refused);
        EXPECT_EQ(inner->getParent(), scroll);
        EXPECT_EQ(own->getParent() == nullptr, !way.refused) << "a protected child the script added";
        EXPECT_EQ(rgb(150, 150), (std::vector<unsigned char>{0, 255, 0})) << "the top of the content";

        // Scrolling has to go on working as well: the content moves up by 100, which brings the
        // upper half of the blue layer into view.
        drag(Vec2(150, 120), Vec2(0, 100), 4);
        up(150, 220);
        director->mainLoop();
        EXPECT_EQ(rgb(150, 150), (std::vector<unsigned char>{0, 0, 255})) << "scrolled";
        scroll->removeFromParent();
        own->release();
        // Clears whatever actions are still registered, so none carries over into the next round.
        director->getActionManager()->removeAllActions();
    }
}

} // namespace
