/*
 * Checks that a Speed wrapper multiplies the time it passes to its inner action. The manager
 * drives most cases on a moving node, so position shows how much scaled time has passed. One test
 * steps the wrapper by hand and reads the calls that reach the inner action from a journal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ActionProbes.h"

#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "2d/Speed.h"
#include "base/AutoreleasePool.h"

using namespace kite;
using kite::test::Journal;
using kite::test::JournalInterval;

namespace {

class ActionSpeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        node = Node::create();
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ActionManager* manager = nullptr;
    Node* node = nullptr;
    // Receives the inner action's calls in order; the test passes its address to the probes.
    Journal journal;
};

TEST_F(ActionSpeedTest, ScalesTheInnerActionsTime)
{
    struct Case
    {
        const char* name;
        float speed;
        std::vector<float> steps;
        float expectedX;
        bool running;
    };
    // The expected X is 100 times speed times the summed steps, up to 100. Half speed for 1 second
    // gives 50, and speed 0 never finishes.
    const Case cases[] = {
        {"twice as fast: done after half the time", 2.f, {0.f, 0.25f, 0.25f}, 100.f, false},
        {"twice as fast, halfway", 2.f, {0.f, 0.25f}, 50.f, true},
        {"half as fast", 0.5f, {0.f, 0.5f, 0.5f}, 50.f, true},
        {"stopped", 0.f, {0.f, 10.f, 10.f, 10.f}, 0.f, true},
    };
    for (const Case& c : cases) {
        // Some cases leave their action running, and it would go on moving the node during the
        // next case.
        manager->removeAllActions();
        node->setPosition(0.f, 0.f);
        Speed* speed = Speed::create(MoveBy::create(1.f, Vec2(100.f, 0.f)), c.speed);
        EXPECT_FLOAT_EQ(speed->getSpeed(), c.speed);
        manager->addAction(speed, node, false);
        for (float dt : c.steps)
            manager->update(dt);
        EXPECT_FLOAT_EQ(node->getPositionX(), c.expectedX) << c.name;
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), c.running ? 1 : 0) << c.name;
    }
}

TEST_F(ActionSpeedTest, ANewSpeedCountsFromTheNextStep)
{
    Speed* speed = Speed::create(MoveBy::create(1.f, Vec2(100.f, 0.f)), 1.f);
    manager->addAction(speed, node, false);
    manager->update(0.f);
    manager->update(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25.f);
    // Distance already covered is kept: 25 plus 0.125 * 3 * 100 gives 62.5, and the same step
    // again reaches 100.
    speed->setSpeed(3.f);
    manager->update(0.125f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 62.5f);
    manager->update(0.125f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionSpeedTest, StartStopReverseAndClone)
{
    JournalInterval* inner = JournalInterval::create("A", 1.f, &journal);
    Speed* speed = Speed::create(inner, 4.f);
    speed->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    speed->step(0.f);
    speed->step(0.1f);
    EXPECT_FALSE(speed->isDone());
    speed->stop();
    // The step of 0.1 arrives as 0.4 because of the speed of 4, and start and stop are passed on
    // as well.
    EXPECT_EQ(journal, (Journal{"A start", "A 0", "A 0.4", "A stop"}));
    EXPECT_EQ(speed->getTarget(), nullptr);

    Speed* reversed = speed->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 4.f);
    // Reversing turns the inner action round and leaves the speed positive.
    EXPECT_EQ(static_cast<JournalInterval*>(reversed->getInnerAction())->name, "~A");
    Speed* copy = speed->clone();
    EXPECT_FLOAT_EQ(copy->getSpeed(), 4.f);
    EXPECT_NE(copy->getInnerAction(), inner);

    JournalInterval* other = JournalInterval::create("B", 2.f, &journal);
    copy->setInnerAction(other);
    EXPECT_EQ(copy->getInnerAction(), other);
    copy->setInnerAction(other); // the same again keeps it
    EXPECT_EQ(copy->getInnerAction(), other);
    // A wrapper cannot exist without an inner action, so callers must check for null.
    EXPECT_EQ(Speed::create(nullptr, 1.f), nullptr);
}

} // namespace
