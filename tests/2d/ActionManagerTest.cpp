/*
 * Checks how the action manager steps, stops, removes, pauses and releases actions, above all when
 * a callback changes its lists in the middle of an update. A probe action writes its steps and its
 * death into a shared log and can run code from its step or stop. Tests compare that log with an
 * exact sequence, so the moment of destruction counts as much as the order of steps. The fixture's
 * add helper drains the autorelease pool, which leaves the manager as the probe's sole owner and
 * makes reference counts predictable.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <functional>
#include <string>
#include <vector>

#include "2d/Action.h"
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"

using namespace kite;

namespace {

void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// An interval action that reports its steps, stops and death, and can run code in its step
// or stop the way scripted actions do.
class Probe : public ActionInterval
{
public:
    // A null log makes the probe silent. The result is autoreleased, so it is gone after the next
    // drain unless something has retained it.
    static Probe* create(const std::string& name, float duration, std::vector<std::string>* log)
    {
        auto* probe = new Probe();
        probe->initWithDuration(duration);
        probe->_name = name;
        probe->_log = log;
        probe->autorelease();
        return probe;
    }
    // Writes to the log on destruction, so the log must outlive the probe. The fixture's does,
    // because TearDown releases the manager and drains the pool while the members still exist.
    ~Probe() override
    {
        if (_log)
            _log->push_back(_name + ":dead");
    }

    // The name is logged before time advances, and onStep runs last, when elapsed time and
    // progress are up to date. onStep may remove the probe, which relies on the manager keeping it
    // alive until step returns.
    void step(float dt) override
    {
        if (_log)
            _log->push_back(_name);
        ActionInterval::step(dt);
        if (onStep)
            onStep(this);
    }
    void update(float time) override { progress.push_back(time); }
    void stop() override
    {
        ActionInterval::stop();
        if (onStop)
            onStop(this);
    }

    std::function<void(Probe*)> onStep;
    std::function<void(Probe*)> onStop;
    std::vector<float> progress;

private:
    Probe() = default;
    std::string _name;
    std::vector<std::string>* _log = nullptr;
};

class ActionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        node = Node::create();
        other = Node::create();
        node->retain();
        other->retain();
        // Leaves each node with the single reference taken above, so the tests start from a known
        // count.
        drainPool();
    }
    void TearDown() override
    {
        manager->release();
        drainPool();
        node->release();
        other->release();
    }

    // Adds a probe, then drops the pool's reference so the manager holds the only one.
    Probe* add(const std::string& name, float duration, Node* target, bool paused = false)
    {
        Probe* probe = Probe::create(name, duration, &log);
        manager->addAction(probe, target, paused);
        drainPool();
        // The pointer is valid only while the manager holds the probe; do not use it after the
        // action has ended or been removed.
        return probe;
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
    Node* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(ActionManagerTest, TargetIsRetainedWhileItHasActions)
{
    const unsigned int before = node->getReferenceCount();
    Probe* a = add("a", 1.0f, node);
    Probe* b = add("b", 1.0f, node);
    EXPECT_EQ(node->getReferenceCount(), before + 1); // one entry, one reference
    EXPECT_EQ(a->getTarget(), node);                  // started at once
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);

    // The reference to the node belongs to the entry, not to single actions: the count stays at
    // before + 1 until the last action goes and the entry with it.
    manager->removeAction(a);
    EXPECT_EQ(node->getReferenceCount(), before + 1);
    manager->removeAction(b);
    EXPECT_EQ(node->getReferenceCount(), before);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:dead", "b:dead"}));
}

TEST_F(ActionManagerTest, TwoActionsEndingInOneFrameAreStoppedRemovedAndTheNodeReleased)
{
    const unsigned int before = node->getReferenceCount();
    Probe* a = add("a", 1.0f, node);
    Probe* b = add("b", 1.0f, node);
    // The first step sets the elapsed time to 0, so a full second is still needed to reach the
    // duration of 1.
    manager->update(0.0f);
    EXPECT_EQ(a->progress, std::vector<float>{0.0f});
    a->onStop = [](Probe* p) { EXPECT_EQ(p->getReferenceCount(), 1u); };
    b->onStop = [](Probe* p) { EXPECT_EQ(p->getReferenceCount(), 1u); };

    manager->update(1.0f);
    // The first pass gives a, b. In the second, a is stepped, stopped and destroyed before b gets
    // its step: endings are not saved up for the end of the pass.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "a:dead", "b", "b:dead"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), before);
}

TEST_F(ActionManagerTest, ActionRemovingItselfDuringItsStepLivesUntilTheStepEnds)
{
    Probe* a = add("a", 10.0f, node);
    add("b", 10.0f, node);
    // After removeAction the count is still 1, because the manager puts off releasing the action
    // it is stepping. The release follows as soon as the step returns, before b's turn.
    a->onStep = [&](Probe* self) {
        manager->removeAction(self);
        log.push_back(self->getReferenceCount() == 1 ? "a:still-here" : "a:?");
    };
    manager->update(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a:still-here", "a:dead", "b"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionManagerTest, ActionStoppedByTheManagerIsNotAlsoStoppedWhenItRemovedItself)
{
    Probe* a = add("a", 0.0f, node);
    int stops = 0;
    // The first step leaves the elapsed time at 0, so the removal happens only in the second.
    a->onStep = [&](Probe* self) {
        if (self->getElapsed() > 0)
            manager->removeAction(self);
    };
    a->onStop = [&](Probe*) { ++stops; };
    manager->update(0.0f);
    manager->update(1.0f); // done in this step, but it removed itself first: nobody stops it
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(log.back(), "a:dead");
}

TEST_F(ActionManagerTest, ActionWhoseStopRemovesItIsReleasedExactlyOnce)
{
    Probe* a = add("a", 1.0f, node);
    // A finished action is stopped before the manager removes it, so this removal gets in first
    // and the manager must not release the action again.
    a->onStop = [&](Probe* self) { manager->removeAction(self); };
    manager->update(0.0f);
    manager->update(1.0f);
    // Stopped once and not leaked.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "a:dead"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// Says whether a new action is added after the node was cleared from within a step, and what must
// be left: the number of actions, and whether the entry still retains the node.
struct SelfClearCase
{
    const char* name;
    bool addAnother;
    int actionsAfter;
    bool nodeStillHeld;
};
KITE_PRINT_CASE_BY_NAME(SelfClearCase)

class ActionManagerStopAll : public ActionManagerTest, public ::testing::WithParamInterface<SelfClearCase>
{
};

TEST_P(ActionManagerStopAll, OwnNodeClearedDuringAStep)
{
    const SelfClearCase& c = GetParam();
    const unsigned int before = node->getReferenceCount();
    Probe* a = add("a", 10.0f, node);
    add("b", 10.0f, node);
    add("c", 10.0f, node);
    add("o", 10.0f, other); // a later entry still gets its turn
    bool firstTime = true;
    a->onStep = [&](Probe* self) {
        if (!firstTime)
            return;
        firstTime = false;
        // Clears the list the manager is walking. b and c are destroyed at once, while the current
        // action waits for its step to return.
        manager->removeAllActionsFromTarget(node);
        // The current action survives its step; its node survives the turn.
        log.push_back(self->getReferenceCount() == 1 ? "a:kept" : "a:?");
        // Even with an empty list the entry stays while its node has the turn, and so does its
        // reference to the node.
        EXPECT_EQ(node->getReferenceCount(), before + 1);
        if (c.addAnother)
            manager->addAction(Probe::create("n", 10.0f, &log), node, false);
    };

    manager->update(0.0f);
    drainPool();
    // Released last first; an action added after the clearing waits for the next pass.
    std::vector<std::string> expected{"a", "c:dead", "b:dead", "a:kept", "a:dead", "o"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), c.actionsAfter);
    EXPECT_EQ(node->getReferenceCount(), c.nodeStillHeld ? before + 1 : before);

    // The manager goes on working for that node.
    log.clear();
    // With n still present this makes 2 actions, without it 1.
    add("d", 10.0f, node);
    manager->update(0.0f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), c.actionsAfter + 1);
}

// The case names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ActionManagerStopAll,
                         ::testing::Values(SelfClearCase{"NothingAddedDeletesTheEntry", false, 0, false},
                                           SelfClearCase{"ActionAddedKeepsTheEntry", true, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionManagerTest, RemovingAnotherNodesActionsDuringAStep)
{
    const unsigned int otherBefore = other->getReferenceCount();
    Probe* a = add("a", 10.0f, node);
    add("o", 10.0f, other);
    add("p", 10.0f, other);
    // Nothing of the other node is being stepped, so its entry need not wait. Its actions die
    // without a step, last added first.
    a->onStep = [&](Probe*) { manager->removeAllActionsFromTarget(other); };
    manager->update(0.0f);
    // Deleted at once: its entry is never visited, its node released.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "p:dead", "o:dead"}));
    EXPECT_EQ(other->getReferenceCount(), otherBefore);
}

TEST_F(ActionManagerTest, RemovalsDuringAPassSkipNothingAndStepNothingTwice)
{
    Probe* a = add("a", 10.0f, node);
    Probe* b = add("b", 10.0f, node);
    Probe* c = add("c", 10.0f, node);
    add("d", 10.0f, node);
    // b removes the action before it and the one after it.
    b->onStep = [&](Probe*) {
        manager->removeAction(a);
        manager->removeAction(c);
    };
    // b stands at index 1 of a, b, c, d. Removing a moves it to 0 and removing c brings d to 1, so
    // the walk must go on at 1; going on at 2 would cost d its step.
    manager->update(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a:dead", "c:dead", "d"}));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAPassAreSteppedInThatPass)
{
    Probe* a = add("a", 10.0f, node);
    Probe* late = nullptr;
    Probe* fresh = nullptr;
    a->onStep = [&](Probe*) {
        if (late)
            return;
        late = Probe::create("late", 10.0f, &log);
        fresh = Probe::create("fresh", 10.0f, &log);
        // Appended to the list being walked, so the manager cannot rely on the length the list had
        // when the pass began.
        manager->addAction(late, node, false);
        manager->addAction(fresh, other, false); // a new entry at the end
    };
    manager->update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late", "fresh"}));
    // Although 0.5 was passed, a first step begins at 0, so joining in the middle of a pass costs
    // a new action no time.
    EXPECT_EQ(late->progress, std::vector<float>{0.0f});
    EXPECT_EQ(fresh->progress, std::vector<float>{0.0f});
}

TEST_F(ActionManagerTest, PausedEntries)
{
    // A node that is not running gets a paused entry: started, not stepped.
    Probe* a = add("a", 10.0f, node, true);
    EXPECT_EQ(a->getTarget(), node);
    manager->update(1.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1); // paused ones count

    // An existing paused entry stays paused whatever the next add says.
    add("b", 10.0f, node, false);
    manager->update(1.0f);
    EXPECT_TRUE(log.empty());

    manager->resumeTarget(node);
    manager->update(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    // Pausing a node without actions is not remembered.
    log.clear();
    manager->pauseTarget(other);
    manager->resumeTarget(nullptr);
    // This creates a new entry, which takes its paused state from the call, so o runs along with a
    // and b.
    add("o", 10.0f, other, false);
    manager->update(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "o"}));
}

TEST_F(ActionManagerTest, PauseAllRunningActionsAndResumeRestoreExactlyTheRunningTargets)
{
    Node* third = Node::create();
    // Needed before the first add, which drains the pool and would otherwise destroy this node.
    third->retain();
    add("a", 10.0f, node);
    add("o", 10.0f, other);
    add("t", 10.0f, third, true); // already paused

    // Returns only the targets this call has paused. The third was paused before and is left out,
    // so resuming the list does not start t.
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0), node);
    EXPECT_EQ(paused.at(1), other);
    manager->update(1.0f);
    EXPECT_TRUE(log.empty());

    manager->resumeTargets(paused);
    manager->update(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "o"}));
    manager->removeAllActions();
    third->release();
}

TEST_F(ActionManagerTest, TagLookupsAndRemovals)
{
    Probe* a = add("a", 10.0f, node);
    Probe* b = add("b", 10.0f, node);
    Probe* c = add("c", 10.0f, node);
    Probe* d = add("d", 10.0f, node);
    a->setTag(1);
    b->setTag(2);
    c->setTag(2);
    d->setTag(2);
    // d looks like it belongs to another node.
    d->setOriginalTarget(other);

    EXPECT_EQ(manager->getActionByTag(2, node), b);
    EXPECT_EQ(manager->getActionByTag(7, node), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, other), nullptr);

    // Removes only the first match in the order of adding, which is b; c is then found next.
    manager->removeActionByTag(2, node);
    EXPECT_EQ(manager->getActionByTag(2, node), c);
    manager->removeAllActionsByTag(2, node);
    // Found by tag, but removed only when its original target is the node.
    EXPECT_EQ(manager->getActionByTag(2, node), d);
    // Has no effect, since the first match is now d, whose original target is the other node. a
    // and d remain, hence 2.
    manager->removeActionByTag(2, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:dead", "c:dead"}));

    d->setOriginalTarget(node);
    manager->removeAllActionsByTag(2, node);
    manager->removeAllActionsByTag(1, node); // the last one: the entry goes
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b:dead", "c:dead", "d:dead", "a:dead"}));
}

TEST_F(ActionManagerTest, RequestsForUnknownThingsDoNothing)
{
    Probe* loose = Probe::create("loose", 1.0f, nullptr);
    manager->removeAction(nullptr);
    manager->removeAction(loose);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(node);
    manager->removeActionByTag(1, node);
    manager->removeAllActionsByTag(1, node);
    manager->pauseTarget(node);
    EXPECT_EQ(manager->getActionByTag(1, node), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    manager->update(1.0f);
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsAndTargets)
{
    const unsigned int before = node->getReferenceCount();
    add("a", 10.0f, node);
    add("o", 10.0f, other);
    // Gives up the last reference, which destroys the manager and its entries. The replacement is
    // there for TearDown to release.
    manager->release();
    manager = new ActionManager();
    EXPECT_EQ(node->getReferenceCount(), before);
    EXPECT_EQ(log, (std::vector<std::string>{"a:dead", "o:dead"}));
}

TEST_F(ActionManagerTest, OnTheSchedulerAtSystemPriorityActionsStepBeforeOtherUpdates)
{
    auto* scheduler = new Scheduler();
    // Registered before the manager, yet it must run after it: priority decides the order, not the
    // time of scheduling.
    scheduler->schedulePerFrame([&](float) { log.push_back("update"); }, node, -1000, false);
    scheduler->scheduleUpdate(manager, Scheduler::PRIORITY_SYSTEM, false);
    add("a", 1.0f, node);
    scheduler->update(0.5f);
    scheduler->update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "update", "a", "update"}));
    // The probe's tag was not set, and -1 is what an action starts with.
    Probe* probe = static_cast<Probe*>(manager->getActionByTag(-1, node));
    ASSERT_NE(probe, nullptr);
    // The first update gives progress 0 and the second 0.5 of the 1 second duration, so the action
    // is still running and can be looked up.
    EXPECT_EQ(probe->progress, (std::vector<float>{0.0f, 0.5f}));
    scheduler->release();
}

} // namespace
