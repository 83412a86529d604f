/*
 * Tests ActionTween, which moves a number from one value to another and hands it, with its key, to
 * a target that implements ActionTweenDelegate. A recording node stores each delivery in order, so
 * the tests can check keys, values and how many came. Two tests run the action through an
 * ActionManager to cover its removal at the end, and one calls update directly on a reversed and a
 * cloned tween.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ActionTween.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

// A node with tweenable properties: it writes down every value it is given.
class TweenedNode : public Node, public ActionTweenDelegate
{
public:
    static TweenedNode* create()
    {
        // init runs before the node is handed out, and autorelease leaves the pool holding the
        // first reference.
        auto* node = new TweenedNode();
        node->init();
        node->autorelease();
        return node;
    }
    void applyTweenValue(float value, const std::string& key) override { applied.emplace_back(key, value); }
    std::vector<std::pair<std::string, float>> applied;
};

class ActionTweenTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ActionTweenTest, DeliversTheNamedValueEveryFrameAndEndsExactly)
{
    TweenedNode* node = TweenedNode::create();
    ActionManager* manager = new ActionManager();
    manager->addAction(ActionTween::create(1.f, "width", 200.f, 300.1f), node, false);
    // The first step gives progress 0 and the four quarters add up to exactly 1, hence five
    // deliveries. At 0.25 the value is 300.1 - 100.1 * 0.75 = 225.025.
    for (float dt : {0.f, 0.25f, 0.25f, 0.25f, 0.25f})
        manager->update(dt);
    ASSERT_EQ(node->applied.size(), 5u);
    const float expected[] = {200.f, 225.025f, 250.05f, 275.075f, 300.1f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(node->applied[i].first, "width");
        EXPECT_NEAR(node->applied[i].second, expected[i], 1e-3f) << i;
    }
    EXPECT_EQ(node->applied.back().second, 300.1f); // to - delta * 0 is exactly to
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    // The manager was made with new and not put in the pool, so the test must release it itself.
    manager->release();
}

TEST_F(ActionTweenTest, ReverseSwapsTheEndsAndClonesKeepTheKey)
{
    TweenedNode* node = TweenedNode::create();
    ActionTween* tween = ActionTween::create(2.f, "alpha", 10.f, 20.f);
    ActionTween* back = tween->reverse();
    ActionTween* copy = tween->clone();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.f);
    // Both actions write to the same node, so entries 0 and 1 come from the reverse (20 to 10) and
    // entries 2 and 3 from the clone (10 to 20).
    for (ActionTween* action : {back, copy}) {
        action->startWithTarget(node);
        action->update(0.f);
        action->update(1.f);
    }
    ASSERT_EQ(node->applied.size(), 4u);
    EXPECT_EQ(node->applied[0], std::make_pair(std::string("alpha"), 20.f));
    EXPECT_EQ(node->applied[1], std::make_pair(std::string("alpha"), 10.f));
    EXPECT_EQ(node->applied[2], std::make_pair(std::string("alpha"), 10.f));
    EXPECT_EQ(node->applied[3], std::make_pair(std::string("alpha"), 20.f));
}

// A plain Node has no applyTweenValue to receive the values, but the action must still finish
// after its 0.5 s and be removed, not stay in the manager.
TEST_F(ActionTweenTest, ATargetWithoutTheInterfaceGetsNothingButTimeRuns)
{
    Node* plain = Node::create();
    ActionManager* manager = new ActionManager();
    manager->addAction(ActionTween::create(0.5f, "x", 0.f, 1.f), plain, false);
    manager->update(0.f);
    manager->update(0.5f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(plain), 0);
    manager->release();
}

} // namespace
