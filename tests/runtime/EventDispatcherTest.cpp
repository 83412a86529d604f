#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerCustom.h"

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
        dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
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
    EXPECT_EQ(empty->getReferenceCount(), 1u);
    auto* zero = EventListenerCustom::create("e", [](EventCustom*) {});
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextEvent)
{
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("first");
        if (calls.size() == 1)
            listen("e", 2, "late");
    });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledAgain)
{
    EventListenerCustom* victim = nullptr;
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("remover");
        dispatcher->removeEventListener(victim);
    });
    victim = listen("e", 2, "victim");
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
    dispatcher->setPriority(a, 3);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}

} // namespace
