/*
 * Drives listeners by calling _onEvent directly with events built on the stack, so that callback
 * choice, cloning and availability are tested without a running application. Callbacks append to
 * the fixture's calls list or fill local variables, which the test then compares. Only the
 * registration test goes through an EventDispatcher. The last two tests look at the touch types
 * themselves, without a listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Acceleration.h"
#include "base/AutoreleasePool.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "platform/EventListenerMouse.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "platform/EventMouse.h"
#include "base/EventTouch.h"
#include "platform/Touch.h"

using namespace kite;

namespace {

class EventListenerTest : public ::testing::Test
{
protected:
    // Drops the pool's references to the listeners while the fixture still exists, since several
    // of their callbacks capture this.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    std::vector<std::string> calls;
};

TEST_F(EventListenerTest, KeyboardWrapperPicksTheCallbackByPressedState)
{
    auto* onlyPressed = EventListenerKeyboard::create();
    onlyPressed->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("down " + std::to_string(static_cast<int>(code)));
    };
    // No release callback is set, so this event has to pass without a call. The key code 7 is
    // arbitrary and only has to come back in the text "down 7".
    EventKeyboard release(static_cast<EventKeyboard::KeyCode>(7), false);
    onlyPressed->_onEvent(&release);
    EXPECT_TRUE(calls.empty());
    EventKeyboard press(static_cast<EventKeyboard::KeyCode>(7), true);
    onlyPressed->_onEvent(&press);
    EXPECT_EQ(calls, std::vector<std::string>{"down 7"});

    // The copy must carry the callback: the same press adds a second entry to calls.
    auto* copy = onlyPressed->clone();
    ASSERT_NE(copy, nullptr);
    copy->_onEvent(&press);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(EventListenerKeyboard::create()->checkAvailable());
}

TEST_F(EventListenerTest, MouseWrapperDispatchesByKind)
{
    auto* listener = EventListenerMouse::create();
    EXPECT_TRUE(listener->checkAvailable());
    listener->onMouseDown = [this](Event*) { calls.push_back("down"); };
    listener->onMouseUp = [this](Event*) { calls.push_back("up"); };
    listener->onMouseMove = [this](Event*) { calls.push_back("move"); };
    listener->onMouseScroll = [this](Event*) { calls.push_back("scroll"); };
    // Five kinds go in and four calls come out, so one kind reaches no callback, and the other
    // four must arrive in the order down, up, move, scroll.
    for (int kind = 0; kind <= 4; ++kind) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(kind));
        listener->_onEvent(&event);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "move", "scroll"}));

    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getMouseButton(), -1);
    // The first position also becomes the start and previous location. The second moves only the
    // current one, to (30, 40), and leaves (10, 20) as the previous.
    event.setCursorPosition(10, 20);
    event.setCursorPosition(30, 40);
    EXPECT_TRUE(event.getStartLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(event.getPreviousLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(event.getLocationInView().equals(Vec2(30, 40)));
}

TEST_F(EventListenerTest, FocusListenerReceivesLosingThenGaining)
{
    // Made-up addresses stand in for widgets. They may be compared and passed on but never
    // dereferenced.
    auto* a = reinterpret_cast<ui::Widget*>(0x10);
    auto* b = reinterpret_cast<ui::Widget*>(0x20);
    EventFocus event(a, b);
    EXPECT_EQ(event.getWidgetLoseFocus(), a);
    EXPECT_EQ(event.getWidgetGetFocus(), b);
    auto* listener = EventListenerFocus::create();
    // A fresh focus listener has no callback yet, so it is not available until onFocusChanged is
    // assigned below.
    EXPECT_FALSE(listener->checkAvailable());
    ui::Widget* losing = nullptr;
    ui::Widget* gaining = nullptr;
    listener->onFocusChanged = [&](ui::Widget* l, ui::Widget* g) {
        losing = l;
        gaining = g;
    };
    listener->clone()->_onEvent(&event);
    EXPECT_EQ(losing, a);
    EXPECT_EQ(gaining, b);
}

TEST_F(EventListenerTest, AccelerationListenerSeesTheCopiedSample)
{
    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 0.25;
    sample.timestamp = 3;
    EventAcceleration event(sample);
    sample.x = 9; // the event holds its own copy
    Acceleration seen;
    // Copies the sample out inside the callback, so the checks below do not depend on the pointer
    // after the call.
    auto* listener = EventListenerAcceleration::create([&](Acceleration* acc, Event*) { seen = *acc; });
    ASSERT_TRUE(listener->checkAvailable());
    listener->clone()->_onEvent(&event);
    // Exact comparison works here because 0.5, -1, 0.25 and 3 have exact binary forms.
    EXPECT_EQ(seen.x, 0.5);
    EXPECT_EQ(seen.y, -1);
    EXPECT_EQ(seen.z, 0.25);
    EXPECT_EQ(seen.timestamp, 3);
    EXPECT_FALSE(EventListenerAcceleration::create(nullptr)->checkAvailable());
}

TEST_F(EventListenerTest, IncompleteListenersAreNotRegistered)
{
    auto* dispatcher = new EventDispatcher();
    auto* custom = EventListenerCustom::create("e", nullptr);
    auto* touch = EventListenerTouchOneByOne::create(); // no began callback
    auto* all = EventListenerTouchAllAtOnce::create();
    for (EventListener* l : std::vector<EventListener*>{custom, touch, all}) {
        // A refused listener must be left untouched: not marked as registered, and still at one
        // reference, which shows that the dispatcher did not retain it.
        dispatcher->addEventListenerWithFixedPriority(l, 1);
        EXPECT_FALSE(l->isRegistered());
        EXPECT_EQ(l->getReferenceCount(), 1u);
    }
    // One of the touch callbacks is enough to make the all-at-once listener acceptable.
    all->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    dispatcher->addEventListenerWithFixedPriority(all, 1);
    EXPECT_TRUE(all->isRegistered());
    // The test owns the dispatcher through new. Releasing it here comes before TearDown clears the
    // pool that holds the listeners.
    dispatcher->release();
}

TEST_F(EventListenerTest, OneByOneCloneKeepsClaimsAndSwallowing)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->setSwallowTouches(true);
    Touch touch;
    listener->_claimedTouches.push_back(&touch);
    // Set by hand so that the check on the copy means something: clone carries over claims and
    // swallowing, but the copy starts unregistered and paused.
    listener->setRegistered(true);
    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->_claimedTouches, std::vector<Touch*>{&touch});
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_EQ(copy->getListenerID(), "__kt_touch_one_by_one");
}

TEST_F(EventListenerTest, NewTouchEventIsEmptyWithRoomForFifteen)
{
    EventTouch event;
    EXPECT_TRUE(event.getTouches().empty());
    // Capacity is reserved in advance while the size stays zero, so the first fifteen touches can
    // be added without a reallocation.
    EXPECT_EQ(event.getTouches().capacity(), 15u);
    EXPECT_EQ(event.getType(), Event::Type::TOUCH);
}

TEST_F(EventListenerTest, FirstTouchInfoHasNoDelta)
{
    Touch touch;
    // The first call fills start, previous and current with the same point, so the delta is zero.
    // The second makes (10, 20) the previous point and (15, 22) the current one, while the start
    // stays put.
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_TRUE(touch.getStartLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(Vec2(10, 20)));
    touch.setTouchInfo(3, 15, 22);
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getLocationInView().equals(Vec2(15, 22)));
    EXPECT_TRUE(touch.getStartLocationInView().equals(Vec2(10, 20)));
}

} // namespace
