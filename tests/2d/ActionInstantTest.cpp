/*
 * Runs instant actions through a real manager and checks what they do to a node: visibility,
 * flipping, placing, detaching from the parent and calling back. The fixture owns a manager and a
 * parent with one child; its helper adds an action and updates the manager once, after which the
 * effect can be read from the node. Other checks cover what clones and reverses carry over and how
 * reference counts behave around callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Counts calls of its methods so bound-method clones can be observed.
class Receiver : public Ref
{
public:
    void ping() { ++pings; }
    void pingNode(Node* node) { nodes.push_back(node); }
    int pings = 0;
    std::vector<Node*> nodes;
};

// Exposes the bound-method fields that only clones copy.
class BoundCallFunc : public CallFunc
{
public:
    // Sets both halves of a bound call, the object and the method pointer. The cast turns a
    // Receiver method into the field's pointer type, so the object it is called on must be a
    // Receiver.
    static BoundCallFunc* make(Receiver* receiver)
    {
        auto* action = new BoundCallFunc();
        action->setTargetCallback(receiver);
        action->_callFunc = static_cast<SEL_CallFunc>(&Receiver::ping);
        action->autorelease();
        return action;
    }
};

class BoundCallFuncN : public CallFuncN
{
public:
    static BoundCallFuncN* make(Receiver* receiver)
    {
        auto* action = new BoundCallFuncN();
        action->setTargetCallback(receiver);
        action->_callFuncN = static_cast<SEL_CallFuncN>(&Receiver::pingNode);
        action->autorelease();
        return action;
    }
};

class ActionInstantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        parent = Node::create();
        node = Node::create();
        parent->addChild(node);
        // These references keep both nodes alive when the pool is drained or an action detaches
        // the child.
        parent->retain();
        node->retain();
    }
    void TearDown() override
    {
        // The manager goes first so that its actions and its hold on the targets are gone before
        // the nodes are released.
        manager->release();
        drainPool();
        node->release();
        parent->release();
        drainPool();
    }
    // Runs an instant action the way the manager does: started, stepped once, removed.
    void runOnce(Action* action, Node* target)
    {
        manager->addAction(action, target, false);
        // An instant action is finished by its first step, so the exact time passed does not
        // matter.
        manager->update(0.016f);
    }

    ActionManager* manager = nullptr;
    Node* parent = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionInstantTest, VisibilityActionsAndTheirReverses)
{
    Hide* hide = Hide::create();
    EXPECT_NE(dynamic_cast<Show*>(hide->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);

    runOnce(hide, node);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0); // done after one step
    runOnce(Show::create(), node);
    EXPECT_TRUE(node->isVisible());

    ToggleVisibility* toggle = ToggleVisibility::create();
    runOnce(toggle, node);
    EXPECT_FALSE(node->isVisible());
    runOnce(toggle->clone(), node);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionInstantTest, FlipAndPlace)
{
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    FlipX* flip = FlipX::create(true);
    runOnce(flip, sprite);
    EXPECT_TRUE(sprite->isFlippedX());
    runOnce(flip->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlippedX());
    runOnce(FlipY::create(true), sprite);
    EXPECT_TRUE(sprite->isFlippedY());
    runOnce(FlipY::create(true)->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlippedY());

    // A plain node is not a sprite: the flip leaves it alone.
    runOnce(FlipX::create(true), node);

    Place* place = Place::create(Vec2(12, -3));
    // The reverse is no way back: it sets the same position again, here (12, -3) on a node that
    // had not been moved.
    Place* back = place->reverse();
    runOnce(back, node);
    EXPECT_TRUE(node->getPosition().equals(Vec2(12, -3)));
}

TEST_F(ActionInstantTest, RemoveSelfWithCleanupDropsTheNodesActions)
{
    manager->addAction(Place::create(Vec2(1, 1))->clone(), parent, false); // unrelated
    auto* lingering = CallFunc::create([] {});
    // This goes to the node's own manager, not the fixture's, so the update in runOnce does not
    // step it and only the cleanup can make the count drop to 0.
    node->runAction(lingering);
    ASSERT_EQ(node->getNumberOfRunningActions(), 1);

    runOnce(RemoveSelf::create(true), node);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    Node* kept = Node::create();
    parent->addChild(kept);
    kept->runAction(CallFunc::create([] {}));
    runOnce(RemoveSelf::create(false), kept);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1);
    // Without cleanup the action is still registered, so it is stopped by hand rather than left
    // behind after the test.
    kept->stopAllActions();
}

TEST_F(ActionInstantTest, CallFuncThatStopsItsOwnNodeSurvivesItsStep)
{
    int calls = 0;
    // Runs in the middle of the manager's step and removes the very action being stepped, so the
    // manager must keep that action alive until the step returns.
    CallFunc* call = CallFunc::create([&] {
        ++calls;
        manager->removeAllActionsFromTarget(node);
    });
    call->retain();
    // Includes the pool's reference and the one taken above. The pool is not drained before the
    // check, so an equal count means the manager gave back exactly what it took.
    const unsigned int before = call->getReferenceCount();
    runOnce(call, node);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(call->getReferenceCount(), before);
    call->release();
}

TEST_F(ActionInstantTest, CallFuncNGetsTheNodeItRunsOn)
{
    std::vector<Node*> seen;
    CallFuncN* call = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    runOnce(call, node);
    runOnce(call->clone(), parent);
    runOnce(call->reverse(), node); // a clone as well
    EXPECT_EQ(seen, (std::vector<Node*>{node, parent, node}));
    EXPECT_NE(dynamic_cast<CallFuncN*>(call->reverse()), nullptr);
}

TEST_F(ActionInstantTest, ClonesOfCallbacks)
{
    auto* receiver = new Receiver();

    // setTargetCallback binds no method: the clone keeps the object and does nothing.
    int calls = 0;
    CallFunc* plain = CallFunc::create([&] { ++calls; });
    plain->setTargetCallback(receiver);
    CallFunc* plainCopy = plain->clone();
    EXPECT_EQ(plainCopy->getTargetCallback(), receiver);
    runOnce(plainCopy, node);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(receiver->pings, 0);
    runOnce(plain, node); // the original still has its function
    EXPECT_EQ(calls, 1);

    // A bound method travels with the target callback.
    CallFunc* bound = BoundCallFunc::make(receiver)->clone();
    runOnce(bound, node);
    EXPECT_EQ(receiver->pings, 1);
    CallFuncN* boundN = BoundCallFuncN::make(receiver)->clone();
    runOnce(boundN, parent);
    EXPECT_EQ(receiver->nodes, std::vector<Node*>{parent});

    // Nothing set: the clone is empty and executing it is harmless.
    runOnce(CallFunc::create(nullptr)->clone(), node);

    // The action retains its target callback: the count rises by one when it is set and falls back
    // when null replaces it.
    const unsigned int held = receiver->getReferenceCount();
    CallFunc* holder = CallFunc::create(nullptr);
    holder->setTargetCallback(receiver);
    EXPECT_EQ(receiver->getReferenceCount(), held + 1);
    holder->setTargetCallback(nullptr);
    EXPECT_EQ(receiver->getReferenceCount(), held);

    // Destroys actions that still hold the receiver, so that the release below gives up the last
    // reference.
    drainPool();
    receiver->release();
}

} // namespace
