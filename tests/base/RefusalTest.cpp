#include <gtest/gtest.h>

#include <thread>

#include "base/Refusal.h"

using kite::RefusalWatch;
using kite::refuseCall;

TEST(Refusal, AWatchSeesOnlyTheRefusalsMadeWhileItLived)
{
    refuseCall("Earlier::call", "made before the watch");
    RefusalWatch watch;
    EXPECT_FALSE(watch.refused());
    refuseCall("Node::addChild", "the node already has a parent");
    ASSERT_TRUE(watch.refused());
    EXPECT_EQ(watch.take(), "the node already has a parent");
    EXPECT_FALSE(watch.refused());
}

// A script handler that runs inside an engine call makes a refused call of its own: its binding
// raises it, and the engine call around it then sees nothing.
TEST(Refusal, ANestedCallThatRaisedItsRefusalLeavesTheOuterCallClean)
{
    RefusalWatch outer;
    {
        RefusalWatch inner;
        refuseCall("Scheduler::setTimeScale", "the time scale is not a number");
        ASSERT_TRUE(inner.refused());
        EXPECT_EQ(inner.take(), "the time scale is not a number");
    }
    EXPECT_FALSE(outer.refused());
    refuseCall("Node::addChild", "the node would be its own ancestor");
    ASSERT_TRUE(outer.refused());
    EXPECT_EQ(outer.take(), "the node would be its own ancestor");
}

TEST(Refusal, EachThreadWatchesItsOwnCalls)
{
    RefusalWatch watch;
    std::thread other([] { refuseCall("Other::call", "on another thread"); });
    other.join();
    EXPECT_FALSE(watch.refused());
}
