/*
 * Checks which listeners an EventDispatcher calls, in what order, and how it copes with listeners
 * that are added, removed or given a new priority while an event is being delivered. The fixture
 * makes a fresh dispatcher for each test. Most tests register callbacks that append a tag to the
 * shared calls vector, dispatch by name and compare the whole vector, so order and number of calls
 * are checked together. Where a callback changes the registrations, a second dispatch can show the
 * lasting effect. The last test instead walks a table of engine listener kinds and counts what
 * each hears.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Acceleration.h"
#include "base/AutoreleasePool.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/EventTouch.h"
#include "platform/EventListenerMouse.h"
#include "platform/EventMouse.h"
#include "platform/Touch.h"

using namespace kite;

namespace {

class EventDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        // The dispatcher gives up its listeners first; clearing the pool then drops the references
        // that create() left there, so listeners do not pile up from test to test.
        dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The caller gets a borrowed pointer: the pool holds one reference and the dispatcher another
    // while the listener is registered. The tag is captured by value, so it may be a temporary.
    EventListenerCustom* listen(const std::string& name, int priority, const std::string& tag)
    {
        auto* l = EventListenerCustom::create(name, [this, tag](EventCustom*) { calls.push_back(tag); });
        dispatcher->addEventListenerWithFixedPriority(l, priority);
        return l;
    }
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> calls;
};

TEST_F(EventDispatcherTest, FixedPrioritiesRunInAscendingOrder)
{
    // Registered as 3, -5, -1, so plain insertion order would give p3, m5, m1 and fail. The
    // listener on "other" shows that delivery is also filtered by name.
    listen("e", 3, "p3");
    listen("e", -5, "m5");
    listen("e", -1, "m1");
    listen("other", 1, "x");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"m5", "m1", "p3"}));
}

TEST_F(EventDispatcherTest, UserDataReachesTheListener)
{
    void* seen = nullptr;
    dispatcher->addCustomEventListener("data", [&](EventCustom* e) { seen = e->getUserData(); });
    int payload = 0;
    dispatcher->dispatchCustomEvent("data", &payload);
    // Compares addresses, not contents: the pointer has to arrive unchanged. It may point at a
    // local because delivery ends before dispatchCustomEvent returns.
    EXPECT_EQ(seen, &payload);
}

TEST_F(EventDispatcherTest, DisabledDispatcherDeliversNothing)
{
    listen("e", 1, "a");
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, RefusesZeroPriorityAndListenersWithoutCallback)
{
    auto* empty = EventListenerCustom::create("e", nullptr);
    dispatcher->addEventListenerWithFixedPriority(empty, 1);
    EXPECT_FALSE(empty->isRegistered());
    // A count of 1 is the pool's reference alone, so the refused call kept no reference of its
    // own.
    EXPECT_EQ(empty->getReferenceCount(), 1u);
    // This listener has a valid callback, which leaves the priority of 0 as the one reason for
    // refusal.
    auto* zero = EventListenerCustom::create("e", [](EventCustom*) {});
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextEvent)
{
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("first");
        // The size is 1 only during the first dispatch, so "late" is registered once. Without the
        // guard the second dispatch would register another.
        if (calls.size() == 1)
            listen("e", 2, "late");
    });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    dispatcher->dispatchCustomEvent("e");
    // The second event finds both listeners, and "first" still runs ahead of "late", which sits at
    // priority 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledAgain)
{
    // Captured by reference because the remover has to be registered before the victim exists; the
    // pointer is filled in before the dispatch reads it.
    EventListenerCustom* victim = nullptr;
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("remover");
        dispatcher->removeEventListener(victim);
    });
    victim = listen("e", 2, "victim");
    // Our own reference keeps the listener valid for the checks after the dispatcher has dropped
    // it, and it is paid back at the end.
    victim->retain();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
    EXPECT_FALSE(victim->isRegistered());
    EXPECT_EQ(victim->getReferenceCount(), 2u); // ours + autorelease pool; the dispatcher let go
    victim->release();
}

TEST_F(EventDispatcherTest, StopPropagationEndsDelivery)
{
    dispatcher->addCustomEventListener("e", [&](EventCustom* e) {
        calls.push_back("stopper");
        e->stopPropagation();
    });
    listen("e", 5, "after");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"stopper"}));
}

TEST_F(EventDispatcherTest, RemoveAllKeepsInternalListeners)
{
    // This event name is one that removeAllEventListeners spares; "game" stands for an ordinary
    // one. Both are dispatched afterwards, so a surviving "game" listener would show up in calls.
    listen("event_renderer_recreated", 1, "internal");
    listen("game", 1, "game");
    dispatcher->removeAllEventListeners();
    dispatcher->dispatchCustomEvent("game");
    dispatcher->dispatchCustomEvent("event_renderer_recreated");
    EXPECT_EQ(calls, (std::vector<std::string>{"internal"}));
}

TEST_F(EventDispatcherTest, SetPriorityReordersAtNextDispatch)
{
    auto* a = listen("e", 1, "a");
    listen("e", 2, "b");
    // Moves a from 1 past b at 2. Had the old order been kept, the result would be a, b.
    dispatcher->setPriority(a, 3);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}

// A priority set during the dispatch that took the listener out acts on what is registered then:
// the registration made in the same dispatch, or nothing, never the entry left behind.
TEST_F(EventDispatcherTest, SetPriorityInADispatchActsOnTheLiveRegistration)
{
    struct Case
    {
        const char* name;
        // When true, the probe starts at priority 1, ahead of A at 3, so it has been called once
        // before A takes it out.
        bool registeredBefore;
        // Runs inside A's callback in the first dispatch, when the probe is no longer registered
        // or never was.
        std::function<void(EventDispatcher*, EventListener*)> work;
        // The calls expected from the second dispatch alone.
        std::vector<std::string> next;
        int priority; // the probe's afterwards
    };
    // The probe's place among A at 3 and B at 30 tells which priority took effect. In the last
    // case nothing is registered, so setting 20 is ignored and the probe still reports its old 1.
    const Case cases[] = {
        {"registered again at 5, then given 0",
         true,
         [](EventDispatcher* d, EventListener* l) {
             d->addEventListenerWithFixedPriority(l, 5);
             // With 0 the probe runs before A; had it stayed at 5 the order would be A, L, B. Zero
             // is accepted here although registering with it is refused.
             d->setPriority(l, 0);
         },
         {"L", "A", "B"},
         0},
        {"first registered at 5, then given 40",
         false,
         [](EventDispatcher* d, EventListener* l) {
             d->addEventListenerWithFixedPriority(l, 5);
             // At 40 the probe runs after B at 30, whereas a probe still at 5 would land between A
             // and B.
             d->setPriority(l, 40);
         },
         {"A", "B", "L"},
         40},
        {"taken out, then given 20",
         true,
         [](EventDispatcher* d, EventListener* l) { d->setPriority(l, 20); },
         {"A", "B"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        auto* probe = EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("L"); });
        probe->retain();
        // Confines the removal and the case's work to the first dispatch; in the second, A merely
        // records its call.
        bool first = true;
        auto* a = EventListenerCustom::create("e", [&](EventCustom*) {
            calls.push_back("A");
            if (!first)
                return;
            first = false;
            if (probe->isRegistered())
                dispatcher->removeEventListener(probe);
            c.work(dispatcher, probe);
        });
        dispatcher->addEventListenerWithFixedPriority(a, 3);
        listen("e", 30, "B");
        if (c.registeredBefore)
            dispatcher->addEventListenerWithFixedPriority(probe, 1);
        dispatcher->dispatchCustomEvent("e");
        calls.clear();
        dispatcher->dispatchCustomEvent("e");
        EXPECT_EQ(calls, c.next);
        EXPECT_EQ(probe->getFixedPriority(), c.priority);
        // A's callback refers to locals of this loop pass, so it must be gone before they are. The
        // next case also registers its own A and B under the same name.
        dispatcher->removeAllEventListeners();
        probe->release();
    }
}

// Each engine listener kind, every callback of it counting, and its own event.
struct ListenerKind
{
    const char* name;
    std::string listenerID;
    // The callbacks write through the pointer, so the counter must outlive the listener's
    // registration.
    std::function<EventListener*(int* heard)> make;
    // Must raise the counter of a listener from make by exactly one.
    std::function<void(EventDispatcher*)> fireOwn;
};

std::vector<ListenerKind> engineListenerKinds()
{
    return {
        {"keyboard", EventListenerKeyboard::LISTENER_ID,
         [](int* heard) {
             auto* l = EventListenerKeyboard::create();
             // Press and release share one callback, so the count rises whichever of them the
             // event triggers.
             l->onKeyPressed = l->onKeyReleased = [heard](EventKeyboard::KeyCode, Event*) { ++*heard; };
             return l;
         },
         [](EventDispatcher* d) {
             EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
             d->dispatchEvent(&key);
         }},
        {"acceleration", EventListenerAcceleration::LISTENER_ID,
         [](int* heard) { return EventListenerAcceleration::create([heard](Acceleration*, Event*) { ++*heard; }); },
         [](EventDispatcher* d) {
             // The braces matter: with Acceleration() in their place the line would declare a
             // function instead of an object.
             EventAcceleration sample(Acceleration{});
             d->dispatchEvent(&sample);
         }},
        {"mouse", EventListenerMouse::LISTENER_ID,
         [](int* heard) {
             auto* l = EventListenerMouse::create();
             l->onMouseDown = l->onMouseUp = l->onMouseMove = l->onMouseScroll = [heard](Event*) { ++*heard; };
             return l;
         },
         [](EventDispatcher* d) {
             EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
             d->dispatchEvent(&down);
         }},
        {"focus", EventListenerFocus::LISTENER_ID,
         [](int* heard) {
             auto* l = EventListenerFocus::create();
             l->onFocusChanged = [heard](ui::Widget*, ui::Widget*) { ++*heard; };
             return l;
         },
         [](EventDispatcher* d) {
             EventFocus focus(nullptr, nullptr);
             d->dispatchEvent(&focus);
         }},
        {"touch one by one", EventListenerTouchOneByOne::LISTENER_ID,
         [](int* heard) {
             auto* l = EventListenerTouchOneByOne::create();
             // The comma expression counts the touch first and then returns false.
             l->onTouchBegan = [heard](Touch*, Event*) { return ++*heard, false; };
             return l;
         },
         [](EventDispatcher* d) {
             Touch finger;
             EventTouch began;
             // The event is given the address of a local, which works because the event is
             // dispatched and destroyed while finger still exists.
             began.setTouches({&finger});
             began.setEventCode(EventTouch::EventCode::BEGAN);
             d->dispatchEvent(&began);
         }},
        {"touches all at once", EventListenerTouchAllAtOnce::LISTENER_ID,
         [](int* heard) {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesBegan = [heard](const std::vector<Touch*>&, Event*) { ++*heard; };
             return l;
         },
         [](EventDispatcher* d) {
             Touch finger;
             EventTouch began;
             began.setTouches({&finger});
             began.setEventCode(EventTouch::EventCode::BEGAN);
             d->dispatchEvent(&began);
         }},
    };
}

// A custom event bearing an engine listener ID reaches no engine listener, and a custom listener
// under such an ID hears no engine event; each still hears its own.
TEST_F(EventDispatcherTest, ListenersHearOnlyEventsOfTheirOwnType)
{
    for (const ListenerKind& kind : engineListenerKinds()) {
        SCOPED_TRACE(kind.name);
        int engineHeard = 0;
        int customHeard = 0;
        EventListener* engine = kind.make(&engineHeard);
        dispatcher->addEventListenerWithFixedPriority(engine, 1);
        // Shares the engine listener's ID, so the ID alone cannot tell the two apart and the
        // event's type has to decide.
        auto* custom = EventListenerCustom::create(kind.listenerID, [&](EventCustom*) { ++customHeard; });
        dispatcher->addEventListenerWithFixedPriority(custom, 2);

        dispatcher->dispatchCustomEvent(kind.listenerID);
        EXPECT_EQ(engineHeard, 0) << "a custom event of that name";
        EXPECT_EQ(customHeard, 1) << "a custom event of that name";
        kind.fireOwn(dispatcher);
        EXPECT_EQ(engineHeard, 1) << "its own event";
        // Still 1 from the custom event before: the engine event must not have added to it.
        EXPECT_EQ(customHeard, 1) << "its own event";

        // Both callbacks write to counters local to this pass, so neither listener may stay
        // registered beyond it.
        dispatcher->removeEventListener(engine);
        dispatcher->removeEventListener(custom);
    }
}

} // namespace
