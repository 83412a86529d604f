#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// An engine call refused before a handler it runs makes refused calls of its own, which raise
// theirs: the engine call still raises its own reason.
TEST(Refusal, AnOuterCallKeepsItsReasonThroughNestedOnes)
{
    // Each row: the reasons the nested call is refused for, the last being the one it raises.
    const std::vector<std::vector<std::string>> rows = {
        {"a node cannot be added to itself"},
        {"a node cannot be added to itself", "adding it would make a cycle"},
    };
    for (const auto& nested : rows) {
        SCOPED_TRACE(nested.size());
        RefusalWatch outer;
        refuseCall("MenuItemToggle::setSelectedIndex", "the node already has a parent");
        {
            RefusalWatch inner;
            for (const std::string& reason : nested)
                refuseCall("Node::addChild", reason);
            ASSERT_TRUE(inner.refused());
            EXPECT_EQ(inner.take(), nested.back());
        }
        ASSERT_TRUE(outer.refused());
        EXPECT_EQ(outer.take(), "the node already has a parent");
        EXPECT_FALSE(outer.refused());
    }
}

// A refusal a nested call leaves untaken is the outer call's too; what the outermost watch leaves
// is gone with it, and the next watch starts clean.
TEST(Refusal, WhatANestedWatchLeavesReachesTheOuterOneAndEndsWithIt)
{
    {
        RefusalWatch outer;
        {
            RefusalWatch inner;
            refuseCall("Node::addChild", "the node already has a parent");
        }
        ASSERT_TRUE(outer.refused());
        refuseCall("Node::addChild", "a node cannot be added to itself");
    }
    RefusalWatch later;
    EXPECT_FALSE(later.refused());
    EXPECT_EQ(later.take(), "");
}

TEST(Refusal, EachThreadWatchesItsOwnCalls)
{
    RefusalWatch watch;
    std::thread other([] { refuseCall("Other::call", "on another thread"); });
    other.join();
    EXPECT_FALSE(watch.refused());
}
