/*
 * Feeds raw pointer identities and pixel positions into a view's touch handlers and checks what an
 * all-at-once touch listener receives. The fixture's send() calls one handler, the dispatcher
 * delivers the result to the listener, and the listener's callbacks append to batches and points,
 * which the tests then inspect. Identities are the numbers the platform would report; slots are
 * the small ids the view assigns to them. Each test must end with no live touches, because the
 * view's touch table outlives the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventTouch.h"
#include "platform/Touch.h"
#include "platform/GLView.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

// Needs no window: the overrides do nothing and readiness is reported as true, so tests can call
// the handlers directly.
class TouchView : public GLView
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// One listener callback: its event kind and the slots it carried, in delivery order.
struct Batch
{
    EventTouch::EventCode code;
    std::vector<int> slots;
};

class TouchInputTest : public kite::test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        // Scale 2 with the viewport 40 pixels down.
        view.setFrameSize(960, 720);
        // SHOW_ALL takes the smaller of 960/480 = 2 and 720/320 = 2.25, so the picture is 640
        // pixels high and the spare 80 split into 40 above and below.
        view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Builds a callback tagged with its event code. It keeps ids and points rather than Touch
        // pointers, so later checks do not depend on how long the touches live.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                Batch b{code, {}};
                for (Touch* t : touches) {
                    b.slots.push_back(t->getID());
                    points.push_back(t->getLocationInView());
                }
                batches.push_back(b);
            };
        };
        listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        // The touch table is process-wide: leave it empty for the next test.
        std::vector<intptr_t> all;
        // The range covers every identity the tests begin; those not down are skipped by the
        // handler.
        for (intptr_t id = 0; id < 64; ++id)
            all.push_back(id);
        send(&GLView::handleTouchesCancel, all);
        EXPECT_TRUE(view.getAllTouches().empty());
        kite::test::SceneGraphTest::TearDown();
    }
    // Reports all ids in one call at the same position. The ids are taken by value because the
    // handlers want a mutable array.
    void send(void (GLView::*handler)(int, intptr_t[], float[], float[]), std::vector<intptr_t> ids, float x = 100,
              float y = 240)
    {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        (view.*handler)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    TouchView view;
    std::vector<Batch> batches;
    // Runs on across batches, one entry per delivered touch.
    std::vector<Vec2> points;
};

TEST_F(TouchInputTest, PixelsBecomeDesignViewCoordinates)
{
    EXPECT_NEAR(view.getViewPortRect().origin.y, 40, 1e-4);
    EXPECT_NEAR(view.getScaleX(), 2, 1e-6);
    send(&GLView::handleTouchesBegin, {7});
    ASSERT_EQ(points.size(), 1u);
    // (100 - 0) / 2 = 50 and (240 - 40) / 2 = 100.
    EXPECT_NEAR(points[0].x, 50, 1e-4);
    EXPECT_NEAR(points[0].y, 100, 1e-4);
}

TEST_F(TouchInputTest, SlotsAreReusedLowestFirst)
{
    send(&GLView::handleTouchesBegin, {10, 11, 12}); // A, B, C
    send(&GLView::handleTouchesEnd, {11});
    send(&GLView::handleTouchesBegin, {13});     // D takes B's slot
    send(&GLView::handleTouchesBegin, {10, 12}); // repeats only: nothing dispatched
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].slots, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(batches[1].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(batches[1].slots, std::vector<int>{1});
    EXPECT_EQ(batches[2].slots, std::vector<int>{1});

    // Frees slot 1 again, leaving identity 10 in slot 0 and 12 in slot 2.
    send(&GLView::handleTouchesEnd, {13});
    std::vector<int> left;
    for (Touch* t : view.getAllTouches())
        left.push_back(t->getID());
    EXPECT_EQ(left, (std::vector<int>{0, 2}));
}

TEST_F(TouchInputTest, SixteenthTouchIsIgnoredForItsWholeLife)
{
    std::vector<intptr_t> fifteen;
    for (intptr_t id = 0; id < 15; ++id)
        fifteen.push_back(id);
    send(&GLView::handleTouchesBegin, fifteen);
    send(&GLView::handleTouchesBegin, {15});
    send(&GLView::handleTouchesMove, {15});
    send(&GLView::handleTouchesEnd, {15});
    // Only the first fifteen were dispatched; begin, move and end of identity 15 added no batch.
    EXPECT_EQ(batches.size(), 1u);
    EXPECT_EQ(view.getAllTouches().size(), 15u);

    // A freed slot is taken by the next began report.
    send(&GLView::handleTouchesEnd, {4});
    send(&GLView::handleTouchesBegin, {15});
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[2].slots, std::vector<int>{4});
}

TEST_F(TouchInputTest, UnknownIdentityInsideABatchSkipsOnlyThatTouch)
{
    send(&GLView::handleTouchesBegin, {1, 2});
    send(&GLView::handleTouchesMove, {1, 99, 2}, 120, 240);
    send(&GLView::handleTouchesEnd, {1, 99, 2});
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[1].slots, (std::vector<int>{0, 1}));
    EXPECT_EQ(batches[2].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(batches[2].slots, (std::vector<int>{0, 1}));
    EXPECT_TRUE(view.getAllTouches().empty());

    // The identities were forgotten: the same ones start new touches.
    send(&GLView::handleTouchesBegin, {2});
    // Had nothing been dispatched, the last batch would still be the ENDED one.
    EXPECT_EQ(batches.back().code, EventTouch::EventCode::BEGAN);
}

} // namespace
