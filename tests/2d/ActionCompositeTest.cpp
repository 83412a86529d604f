/*
 * Checks how composite actions pass starts, progress and stops on to their children. Journal
 * probes write what happens to them into the fixture's shared journal, and the tests compare that
 * list in order, or count entries and read the node's position where only the result matters. Some
 * tests call startWithTarget and update by hand to choose exact progress values; others go through
 * run(), which lets a real ActionManager step the action and remove it when done. Journal and node
 * outlast a single run, so loops over cases reset what they read.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "support/ActionProbes.h"
#include "support/LogCapture.h"

#include "2d/ActionComposite.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

using namespace kite;
using kite::test::Journal;
using kite::test::JournalInstant;
using kite::test::JournalInterval;

namespace {

class ActionCompositeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes from new and belongs to the fixture, which releases it in TearDown.
        // The node comes from an autoreleasing create(), so it is retained: some tests clear the
        // pool between runs and go on using the node.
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
    // Runs the action under the manager: added, then stepped with each dt in turn.
    void run(Action* action, const std::vector<float>& steps)
    {
        manager->addAction(action, node, false);
        for (float dt : steps)
            manager->update(dt);
    }
    // A probe writes "A start", then "A 0.5" for an update with progress 0.5, and "A stop".
    // Reversing one puts ~ before its name. It is given a pointer to the fixture's journal, so it
    // must not run once the fixture is gone.
    JournalInterval* probe(const std::string& name, float duration)
    {
        return JournalInterval::create(name, duration, &journal);
    }
    JournalInstant* instant(const std::string& name) { return JournalInstant::create(name, &journal); }
    int count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : journal)
            n += e == entry ? 1 : 0;
        return n;
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
    Journal journal;
};

// ---- Sequence -----------------------------------------------------------------

TEST_F(ActionCompositeTest, SequenceHandsOverAtTheSplit)
{
    // Two equal children put the split at 1 / 2. Progress 0.25 is 0.25 / 0.5 = 0.5 of A, and 0.75
    // is (0.75 - 0.5) / 0.5 = 0.5 of B. Exactly 0.5 belongs to B: A is first finished with 1 and
    // stopped, then B starts at 0.
    Sequence* sequence = Sequence::createWithTwoActions(probe("A", 1.f), probe("B", 1.f));
    EXPECT_FLOAT_EQ(sequence->getDuration(), 2.f);
    sequence->startWithTarget(node);
    EXPECT_TRUE(journal.empty()); // children start when their part is reached
    for (float t : {0.f, 0.25f, 0.5f, 0.75f, 1.f})
        sequence->update(t);
    sequence->stop();
    EXPECT_EQ(journal,
              (Journal{"A start", "A 0", "A 0.5", "A 1", "A stop", "B start", "B 0", "B 0.5", "B 1", "B stop"}));
}

TEST_F(ActionCompositeTest, SequenceRunsASkippedOrInstantChildOnce)
{
    struct Case
    {
        const char* name;
        bool instantFirst;
        std::vector<float> progress;
        Journal expected;
    };
    // With the instant first, the split is 0 and progress reaches B unchanged. When the first
    // update is 0.75, A must still start, get 1 and stop before B begins. Going back from 0.75 to
    // 0.25 sends B to 0 and stops it, then starts A again at 0.25 / 0.5 = 0.5.
    const Case cases[] = {
        {"instant first child (split 0)", true, {0.f, 0.5f}, {"I fires", "B start", "B 0", "B 0.5"}},
        {"first update past the split", false, {0.75f}, {"A start", "A 1", "A stop", "B start", "B 0.5"}},
        {"progress going backwards",
         false,
         {0.25f, 0.75f, 0.25f},
         {"A start", "A 0.5", "A 1", "A stop", "B start", "B 0.5", "B 0", "B stop", "A start", "A 0.5"}},
    };
    for (const Case& c : cases) {
        journal.clear();
        FiniteTimeAction* first = c.instantFirst ? static_cast<FiniteTimeAction*>(instant("I")) : probe("A", 1.f);
        Sequence* sequence = Sequence::createWithTwoActions(first, probe("B", 1.f));
        sequence->startWithTarget(node);
        for (float t : c.progress)
            sequence->update(t);
        EXPECT_EQ(journal, c.expected) << c.name;
    }
}

TEST_F(ActionCompositeTest, CallbackAtTheEndOfASequenceFiresOnce)
{
    int calls = 0;
    // The callback has no length, so the split lies at progress 1. The steps add up to 0.2 s for a
    // 0.1 s action; the extra ones would show a second firing.
    run(Sequence::create(probe("A", 0.1f), CallFunc::create([&] { ++calls; }), nullptr),
        {0.f, 0.05f, 0.05f, 0.05f, 0.05f});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // An overshooting ease keeps handing the sequence progress past the callback's start.
    calls = 0;
    // Twenty-one steps of 0.05 s reach past the length of 1 s. EaseBackOut rises above 1 and
    // returns to it, so the sequence gets many updates at or beyond the split, and only the first
    // may fire the callback.
    run(EaseBackOut::create(Sequence::create(probe("A", 1.f), CallFunc::create([&] { ++calls; }), nullptr)),
        std::vector<float>(21, 0.05f));
    EXPECT_EQ(calls, 1);

    // Instant children between interval ones fire once each, too.
    journal.clear();
    // The steps pass from 0.09 to 0.12 s, so none lands on the handover at 0.1 s and Y must fire
    // while being stepped over. X sits at the very start and Z at the very end.
    run(Sequence::create(instant("X"), probe("A", 0.1f), instant("Y"), probe("B", 0.1f), instant("Z"), nullptr),
        {0.f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f});
    EXPECT_EQ(count("X fires"), 1);
    EXPECT_EQ(count("Y fires"), 1);
    EXPECT_EQ(count("Z fires"), 1);
}

TEST_F(ActionCompositeTest, OneHugeStepTakesEveryChildToItsEndOnce)
{
    // The lengths add up to 1 + 0 + 1.5 + 2 + 1 = 5.5 s, so the step of 100 s goes from progress 0
    // to the end at once. Nested holders must pass this on: each probe gets exactly one update at
    // 1 and one stop, and the move covers its full 10.
    run(Sequence::create(probe("A", 1.f), instant("I"),
                         Sequence::create(probe("B", 0.5f), MoveBy::create(1.f, Vec2(10.f, 0.f)), nullptr),
                         Spawn::create(probe("C", 2.f), probe("D", 1.f), nullptr), probe("E", 1.f), nullptr),
        {0.f, 100.f});
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        EXPECT_EQ(count(std::string(name) + " 1"), 1) << name;
        EXPECT_EQ(count(std::string(name) + " stop"), 1) << name;
    }
    EXPECT_EQ(count("I fires"), 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionCompositeTest, ListsFoldFromTheLeftAndRefuseNothingToRun)
{
    Sequence* single = Sequence::create(probe("A", 1.5f), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.5f);
    // "A stop" is expected below although stop() is not called: a sequence of one hands over at
    // its end just as a longer one does.
    single->startWithTarget(node);
    single->update(1.f);
    EXPECT_EQ(journal, (Journal{"A start", "A 1", "A stop"}));

    Vector<FiniteTimeAction*> three;
    three.pushBack(probe("A", 1.f));
    three.pushBack(probe("B", 2.f));
    three.pushBack(probe("C", 3.f));
    // A sequence adds its children's lengths, 1 + 2 + 3 = 6, while a spawn lasts as long as its
    // longest child, 3.
    EXPECT_FLOAT_EQ(Sequence::create(three)->getDuration(), 6.f);
    EXPECT_FLOAT_EQ(Spawn::create(three)->getDuration(), 3.f);
    Vector<FiniteTimeAction*> one;
    one.pushBack(probe("A", 0.5f));
    EXPECT_FLOAT_EQ(Spawn::create(one)->getDuration(), 0.5f);

    // Each of the six refused calls below must return null and write one line, so the line count
    // also notices a call that refuses silently.
    test::LogCapture log;
    const Vector<FiniteTimeAction*> empty;
    EXPECT_EQ(Sequence::create(empty), nullptr);
    EXPECT_EQ(Spawn::create(empty), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Spawn::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(probe("A", 1.f), nullptr), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, probe("A", 1.f)), nullptr);
    EXPECT_EQ(log.lines().size(), 6u);
    EXPECT_TRUE(log.contains("Sequence"));
    EXPECT_TRUE(log.contains("Spawn"));
}

TEST_F(ActionCompositeTest, ZeroLengthSequenceFinishesOnItsSecondStep)
{
    // Both instant children run in the first step; the second step only ends the sequence.
    run(Sequence::create(instant("I"), instant("J"), nullptr), {0.f});
    EXPECT_EQ(journal, (Journal{"I fires", "J fires"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    // The manager still holds the sequence after the first step, though its children have run. A
    // step of FLT_EPSILON is then enough to end it, without firing them again.
    manager->update(FLT_EPSILON);
    EXPECT_EQ(journal, (Journal{"I fires", "J fires"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// ---- Spawn --------------------------------------------------------------------

TEST_F(ActionCompositeTest, SpawnPadsTheShorterChild)
{
    // A lasts half as long as B, so it is wrapped in a sequence with a wait of 1 s and a split at
    // 0.5. Spawn progress 0.25 is then 0.5 for A and 0.25 for B, and at 0.5 A gets 1 and is
    // stopped while B runs on.
    Spawn* spawn = Spawn::createWithTwoActions(probe("A", 1.f), probe("B", 2.f));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.f);
    spawn->startWithTarget(node);
    EXPECT_EQ(journal, (Journal{"B start"})); // A waits inside its padding sequence until reached
    journal.clear();
    for (float t : {0.f, 0.25f, 0.5f, 1.f})
        spawn->update(t);
    spawn->stop();
    EXPECT_EQ(journal,
              (Journal{"A start", "A 0", "B 0", "A 0.5", "B 0.25", "A 1", "A stop", "B 0.5", "B 1", "B stop"}));
}

// An instant action acts on every update it gets, and a holder of no length gets two in its run: each
// child is still applied once per run of what holds it. A Sequence of instants already was.
TEST_F(ActionCompositeTest, AHolderOfNoLengthAppliesEachInstantChildOncePerRun)
{
    struct Case
    {
        const char* name;
        std::function<FiniteTimeAction*()> make;
        int i, j, k; // how often each instant fires
    };
    const Case cases[] = {
        {"a spawn of two", [&] { return Spawn::create(instant("I"), instant("J"), nullptr); }, 1, 1, 0},
        {"a spawn of one", [&] { return Spawn::create(instant("I"), nullptr); }, 1, 0, 0},
        {"a spawn of three", [&] { return Spawn::create(instant("I"), instant("J"), instant("K"), nullptr); }, 1, 1, 1},
        {"a spawn of a spawn and one",
         [&] { return Spawn::create(Spawn::create(instant("I"), instant("J"), nullptr), instant("K"), nullptr); }, 1, 1,
         1},
        {"a spawn of two, then one",
         [&] { return Sequence::create(Spawn::create(instant("I"), instant("J"), nullptr), instant("K"), nullptr); }, 1,
         1, 1},
        {"a spawn of two, 3 times",
         [&] { return Repeat::create(Spawn::create(instant("I"), instant("J"), nullptr), 3); }, 3, 3, 0},
        {"an instant beside a move", [&] { return Spawn::create(instant("I"), MoveBy::create(0.1f, Vec2()), nullptr); },
         1, 0, 0},
        {"an instant on another node", [&] { return TargetedAction::create(Node::create(), instant("I")); }, 1, 0, 0},
        {"an instant played backwards", [&] { return ReverseTime::create(instant("I")); }, 1, 0, 0},
        {"a sequence of two", [&] { return Sequence::create(instant("I"), instant("J"), nullptr); }, 1, 1, 0},
        {"an instant 3 times", [&] { return Repeat::create(instant("I"), 3); }, 3, 0, 0},
    };
    // Twelve steps of 1 / 60 s make 0.2 s, enough for the longest case, the move of 0.1 s.
    for (const float step : {1.f / 60.f, 0.1f, 0.5f}) {
        for (const Case& c : cases) {
            journal.clear();
            run(c.make(), std::vector<float>(12, step));
            EXPECT_EQ((std::vector<int>{count("I fires"), count("J fires"), count("K fires")}),
                      (std::vector<int>{c.i, c.j, c.k}))
                << c.name << ", step " << step;
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << c.name << ", step " << step;
            manager->removeAllActionsFromTarget(node);
        }
    }

    // A toggle in a spawn toggles once.
    node->setVisible(true);
    // A toggle applied twice would leave the node as it was, so the visibility reveals a second
    // firing that setting a plain flag twice would hide.
    run(Spawn::create(ToggleVisibility::create(), instant("I"), nullptr), {0.f, 0.016f, 0.016f});
    EXPECT_FALSE(node->isVisible());
    run(TargetedAction::create(node, ToggleVisibility::create()), {0.f, 0.016f, 0.016f});
    EXPECT_TRUE(node->isVisible());
}

// ---- Repeat -------------------------------------------------------------------

TEST_F(ActionCompositeTest, RepeatRestartsItsInnerActionAtEachRound)
{
    // Two rounds put a boundary at progress 0.5. The update that crosses it finishes the old
    // round, restarts the inner action and passes on the excess unscaled, 0.55 - 0.5 = 0.05. An
    // update inside a round is scaled by the count instead: 0.8 * 2 - 1 = 0.6.
    Repeat* repeat = Repeat::create(probe("A", 1.f), 2);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 2.f);
    repeat->startWithTarget(node);
    journal.clear();
    repeat->update(0.55f);
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 3), (Journal{"A 1", "A stop", "A start"}));
    EXPECT_NEAR(std::stof(journal[3].substr(2)), 0.05f, 1e-5f);
    journal.clear();
    repeat->update(0.8f);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NEAR(std::stof(journal[0].substr(2)), 0.6f, 1e-5f);
    EXPECT_FALSE(repeat->isDone());
    journal.clear();
    repeat->update(1.f);
    EXPECT_EQ(journal, (Journal{"A 1", "A stop"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(ActionCompositeTest, RepeatCounts)
{
    struct Case
    {
        const char* name;
        unsigned int times;
        bool zeroLength; // a zero-length interval action instead of a callback
    };
    // Each is applied as many times as asked, by the Repeat, its clone and its reverse alike.
    const Case cases[] = {
        {"callback 0 times", 0, false},       {"callback once", 1, false},
        {"callback twice", 2, false},         {"callback 3 times", 3, false},
        {"callback 1000 times", 1000, false}, {"zero-length action 3 times", 3, true},
        {"zero-length action once", 1, true},
    };
    for (const Case& c : cases) {
        FiniteTimeAction* inner = c.zeroLength ? static_cast<FiniteTimeAction*>(probe("Z", 0.f))
                                               : static_cast<FiniteTimeAction*>(instant("C"));
        Repeat* repeat = Repeat::create(inner, c.times);
        const std::pair<Repeat*, std::string> runs[] = {
            {repeat, c.zeroLength ? "Z 1" : "C fires"},
            {repeat->clone(), c.zeroLength ? "Z 1" : "C fires"},
            {repeat->reverse(), c.zeroLength ? "~Z 1" : "~C fires"},
        };
        for (const auto& [r, entry] : runs) {
            journal.clear();
            // There are three updates for up to 1000 repetitions, so a single update has to work
            // through many rounds that take no time.
            run(r, {0.f, 0.016f, 0.016f});
            EXPECT_EQ(count(entry), static_cast<int>(c.times)) << c.name << ", " << entry;
            EXPECT_TRUE(r->isDone()) << c.name;
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << c.name;
        }
    }
}

// Given a duration of its own, an instant action fires at the end of each repetition, not before.
TEST_F(ActionCompositeTest, RepeatOfAnInstantActionWithADurationFiresAsEachRepetitionEnds)
{
    JournalInstant* inner = instant("C");
    // The length has to be set before Repeat::create, which works out its own length from the
    // inner action: 3 * 0.1 = 0.3 s.
    inner->setDuration(0.1f);
    Repeat* repeat = Repeat::create(inner, 3);
    manager->addAction(repeat, node, false);
    std::vector<int> fired;
    // The time after each step is 0, 0.05, 0.11, 0.21 and 0.31 s, and the repetitions end at 0.1,
    // 0.2 and 0.3 s, hence 0, 0, 1, 2 and 3 firings.
    for (float dt : {0.f, 0.05f, 0.06f, 0.1f, 0.1f}) {
        manager->update(dt);
        fired.push_back(count("C fires"));
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 0, 1, 2, 3}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// Its first step is no moment of the inner action: a repetition that never happens applies nothing.
TEST_F(ActionCompositeTest, RepeatOfNothingIsDoneAfterItsFirstStepWithoutApplyingItsInnerAction)
{
    run(Repeat::create(probe("A", 1.f), 0), {0.f});
    EXPECT_EQ(journal, (Journal{"A start", "A stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionCompositeTest, RepeatOfAMoveAccumulates)
{
    // Six steps of 0.25 s fill three rounds of 0.5 s, and every second one lands on a round's end.
    // Each round's move begins where the last one left the node, so x ends at 3 * 10 = 30.
    run(Repeat::create(MoveBy::create(0.5f, Vec2(10.f, 0.f)), 3), {0.f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// The constant steps a game's own manager is stepped with (pause, slow motion, replays): many of
// them land exactly on a repetition's end.
const float kFixedSteps[] = {1.f / 60.f, 1.f / 30.f, 0.01f, 0.05f, 0.1f};

// How often a repetition ends does not hang on how its boundaries round in float, nor on where the
// steps land: each repeat applies its inner action its count, is done in the step whose progress
// reaches 1, and lets what follows run. The repeat's duration is also moved one float step to
// either side of its product, which puts the last boundary just below, at and just above 1.
TEST_F(ActionCompositeTest, RepeatEndsAtItsCountWhateverTheDurationsRoundTo)
{
    int calls = 0;
    Repeat* outer = nullptr; // the outermost repeat of the shape last made
    auto call = [&calls] { return CallFunc::create([&calls] { ++calls; }); };
    auto move = [](float d) { return MoveBy::create(d, Vec2(10.f, 0.f)); };
    // Repeats made through this lambda are remembered in outer. The inner one of the nested shape
    // calls Repeat::create directly, so outer ends up pointing to the one around it.
    auto repeat = [&outer](FiniteTimeAction* inner, unsigned n) { return outer = Repeat::create(inner, n); };
    struct Shape
    {
        const char* name;
        std::function<FiniteTimeAction*(float d, unsigned n)> make;
        int perRepetition; // calls, or moves of 10, each repetition makes
        bool moves;
    };
    const Shape shapes[] = {
        {"a move", [&](float d, unsigned n) { return repeat(move(d), n); }, 1, true},
        {"a call then a wait",
         [&](float d, unsigned n) { return repeat(Sequence::create(call(), DelayTime::create(d), nullptr), n); }, 1,
         false},
        {"a move then a wait",
         [&](float d, unsigned n) { return repeat(Sequence::create(move(d), DelayTime::create(d / 2.f), nullptr), n); },
         1, true},
        {"a wait then a call",
         [&](float d, unsigned n) { return repeat(Sequence::create(DelayTime::create(d), call(), nullptr), n); }, 1,
         false},
        {"a repeat of two moves, repeated", [&](float d, unsigned n) { return repeat(Repeat::create(move(d), 2), n); },
         2, true},
        {"a repeat of a move beside a shorter wait",
         [&](float d, unsigned n) { return Spawn::create(repeat(move(d), n), DelayTime::create(d), nullptr); }, 1,
         true},
    };
    // The loops make 5 * 6 * 30 * 9 * 3 = 24300 runs, so failures are counted and only the first
    // ten are described.
    int failures = 0;
    for (const float step : kFixedSteps) {
        for (const Shape& shape : shapes) {
            for (int hundredths = 1; hundredths <= 30; ++hundredths) {
                const float d = static_cast<float>(hundredths / 100.0);
                for (unsigned n = 2; n <= 10; ++n) {
                    for (int ulps = -1; ulps <= 1; ++ulps) {
                        calls = 0;
                        int after = 0;
                        node->setPosition(0.f, 0.f);
                        FiniteTimeAction* repeated = shape.make(d, n);
                        // The length is changed before the Sequence below is built, because that
                        // adds up its children's lengths on creation. In the shape that returns a
                        // Spawn the repeat is a child that has already been measured, so it is
                        // left alone and its three runs are the same.
                        if (repeated == outer && ulps != 0)
                            outer->setDuration(std::nextafter(outer->getDuration(), ulps < 0 ? 0.f : 1e9f));
                        manager->addAction(Sequence::create(repeated, CallFunc::create([&after] { ++after; }), nullptr),
                                           node, false);
                        // A second past its end.
                        const int frames = static_cast<int>((repeated->getDuration() + 1.f) / step);
                        // For example, 0.3 s twice at a step of 0.05 s gives about (0.6 + 1) /
                        // 0.05 = 32 frames. The spare second would show an extra round or a second
                        // call of what follows.
                        for (int frame = 0; frame < frames; ++frame)
                            manager->update(step);
                        // Each move is 10 long and the node started at 0, so x / 10 is the number
                        // of moves; rounding takes up the float error of adding them.
                        const int applied =
                            shape.moves ? static_cast<int>(std::lround(node->getPositionX() / 10.f)) : calls;
                        // The manager has let go of a finished action by now, but the pool still
                        // holds the repeat, so outer can be asked here and not after the pool is
                        // cleared below.
                        const bool ok = applied == shape.perRepetition * static_cast<int>(n) && after == 1 &&
                                        outer->isDone() && manager->getNumberOfRunningActionsInTarget(node) == 0;
                        if (!ok && ++failures <= 10)
                            ADD_FAILURE() << shape.name << ", step " << step << ", " << d << " s x " << n << ", "
                                          << ulps << " step(s) off: applied " << applied << ", then " << after
                                          << " call(s) after, done " << outer->isDone();
                        manager->removeAllActionsFromTarget(node);
                        PoolManager::getInstance()->getCurrentPool()->clear();
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Shapes whose steps land on a repetition's end at some constant step: the repetition ends there,
// and its inner action is not given its share of the whole repeat, which took a sequence or a
// padded spawn back across its split and applied a child again.
TEST_F(ActionCompositeTest, AStepLandingOnARepetitionsEndEndsIt)
{
    int calls = 0;
    auto call = [&calls] { return CallFunc::create([&calls] { ++calls; }); };
    auto move = [](float d, float x) { return MoveBy::create(d, Vec2(x, 0.f)); };
    struct Shape
    {
        const char* name;
        std::function<FiniteTimeAction*()> make;
        int calls;
        float x;
    };
    // The expected x is the number of rounds times the distance per round: five rounds of -1.3 and
    // -2.3 make 5 * -3.6 = -18, and the nested repeat makes 3 * 4 = 12 rounds of 2.5 + 4.1, which
    // is 79.2 with 12 calls.
    const Shape shapes[] = {
        {"a move and a wait, twice",
         [&] { return Repeat::create(Sequence::create(move(0.2f, 1.f), DelayTime::create(0.1f), nullptr), 2); }, 0,
         2.f},
        {"a move, a call and a wait, twice",
         [&] { return Repeat::create(Sequence::create(move(0.2f, 1.f), call(), DelayTime::create(0.1f), nullptr), 2); },
         2, 2.f},
        {"a move beside a longer wait, twice",
         [&] { return Repeat::create(Spawn::create(move(0.19f, -1.3f), DelayTime::create(0.3f), nullptr), 2); }, 0,
         -2.6f},
        {"an eased spawn of a wait and two moves, 5 times",
         [&] {
             return Repeat::create(EaseSineIn::create(Spawn::create(DelayTime::create(0.05f), move(0.23f, -1.3f),
                                                                    move(1.f / 3.f, -2.3f), nullptr)),
                                   5);
         },
         0, -18.f},
        {"a call, a move and a wait, 5 times",
         [&] {
             return Repeat::create(Sequence::create(call(), move(0.23f, 2.5f), DelayTime::create(0.05f), nullptr), 5);
         },
         5, 12.5f},
        {"a spawn of a call and two moves, 3 times, 4 times",
         [&] {
             return Repeat::create(
                 Repeat::create(Spawn::create(call(), move(0.13f, 2.5f), move(0.29f, 4.1f), nullptr), 3), 4);
         },
         12, 79.2f},
    };
    // The first shape's round lasts 0.2 + 0.1 = 0.3 s, which steps of 0.05 and 0.1 s meet after 6
    // and 3 steps. A child applied again there would push x or the calls away from the table.
    for (const float step : kFixedSteps) {
        for (const Shape& shape : shapes) {
            calls = 0;
            node->setPosition(0.f, 0.f);
            FiniteTimeAction* action = shape.make();
            manager->addAction(action, node, false);
            const int frames = static_cast<int>((action->getDuration() + 1.f) / step);
            for (int frame = 0; frame < frames; ++frame)
                manager->update(step);
            EXPECT_EQ(calls, shape.calls) << shape.name << ", step " << step;
            EXPECT_NEAR(node->getPositionX(), shape.x, 1e-3f) << shape.name << ", step " << step;
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << shape.name << ", step " << step;
            manager->removeAllActionsFromTarget(node);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

// An ease whose progress passes 1 and comes back does not take a repeat a repetition further.
TEST_F(ActionCompositeTest, AnOvershootingEaseAroundARepeatEndsAtItsCount)
{
    using Ease = std::function<ActionInterval*(ActionInterval*)>;
    const std::pair<const char*, Ease> eases[] = {
        {"back out", [](ActionInterval* a) { return EaseBackOut::create(a); }},
        {"back in and out", [](ActionInterval* a) { return EaseBackInOut::create(a); }},
        {"elastic out", [](ActionInterval* a) { return EaseElasticOut::create(a); }},
        {"elastic in and out", [](ActionInterval* a) { return EaseElasticInOut::create(a); }},
    };
    for (const auto& [name, ease] : eases) {
        node->setPosition(0.f, 0.f);
        int calls = 0;
        // Both repeats last 4 * 0.1 = 0.4 s, and 40 steps of 1 / 60 s run for about 0.67 s. A
        // fifth round would leave the node at 50 or make 5 calls.
        Repeat* moves = Repeat::create(MoveBy::create(0.1f, Vec2(10.f, 0.f)), 4);
        Repeat* called = Repeat::create(
            Sequence::create(DelayTime::create(0.1f), CallFunc::create([&calls] { ++calls; }), nullptr), 4);
        run(Spawn::create(ease(moves), ease(called), nullptr), std::vector<float>(40, 1.f / 60.f));
        EXPECT_NEAR(node->getPositionX(), 40.f, 1e-3f) << name;
        EXPECT_EQ(calls, 4) << name;
        EXPECT_TRUE(moves->isDone() && called->isDone()) << name;
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << name;
    }
}

// ---- RepeatForever ------------------------------------------------------------

TEST_F(ActionCompositeTest, RepeatForeverCarriesTheExcessIntoTheNextRound)
{
    RepeatForever* forever = RepeatForever::create(probe("A", 1.f));
    EXPECT_EQ(forever->getDuration(), 0.f);
    // The repeat reports no length, so it is driven in seconds through step() and not by progress.
    // After 0.9 and 0.4 s the inner action stands at 1.3 s of 1: it gets 1, is started again,
    // takes its first update at 0 and then the excess of 0.3.
    forever->startWithTarget(node);
    forever->step(0.f);
    forever->step(0.9f);
    journal.clear();
    forever->step(0.4f);
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 3), (Journal{"A 1", "A start", "A 0"}));
    EXPECT_NEAR(std::stof(journal[3].substr(2)), 0.3f, 1e-5f);
    EXPECT_NEAR(static_cast<ActionInterval*>(forever->getInnerAction())->getElapsed(), 0.3f, 1e-5f);
    EXPECT_FALSE(forever->isDone());

    // A step worth many rounds keeps only the rest of a round.
    forever->step(5.25f);
    // 0.3 + 5.25 = 5.55 s, of which five whole rounds are dropped and 0.55 is left.
    EXPECT_NEAR(forever->getInnerAction()->getElapsed(), 0.55f, 1e-4f);
}

TEST_F(ActionCompositeTest, RepeatForeverUnderTheManagerNeverEnds)
{
    // A round is 1 s of moving and 1 s of waiting. At four seconds the second round has just
    // ended, so the third has added no distance yet and x is 2 * 10.
    run(RepeatForever::create(Sequence::create(MoveBy::create(1.f, Vec2(10.f, 0.f)), DelayTime::create(1.f), nullptr)),
        {0.f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Four seconds: two rounds of move and wait.
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

// ---- reverse and clone ----------------------------------------------------------

TEST_F(ActionCompositeTest, ReversesOfComposites)
{
    journal.clear();
    // Reversing swaps the order as well as each child: ~B with its 3 s comes first and the split
    // is at 3 / 4. The jump from 0 to 1 finishes ~B before ~A starts, and ~A gets only its last
    // update.
    Sequence* reversed = Sequence::createWithTwoActions(probe("A", 1.f), probe("B", 3.f))->reverse();
    reversed->startWithTarget(node);
    reversed->update(0.f);
    reversed->update(1.f);
    EXPECT_EQ(journal, (Journal{"~B start", "~B 0", "~B 1", "~B stop", "~A start", "~A 1"}));
    EXPECT_FLOAT_EQ(reversed->getDuration(), 4.f);

    // End states: a sequence of moves and its reverse cancel out.
    Sequence* path =
        Sequence::create(MoveBy::create(1.f, Vec2(10.f, 0.f)), MoveBy::create(1.f, Vec2(0.f, 5.f)), nullptr);
    // Each pair from here on has to bring the node back to 0, since the position is not reset
    // before the next pair runs.
    run(Sequence::create(path, path->reverse(), nullptr), {0.f, 1.f, 1.f, 1.f, 1.f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0.f);

    Spawn* spawn =
        Spawn::createWithTwoActions(MoveBy::create(1.f, Vec2(4.f, 0.f)), MoveBy::create(2.f, Vec2(0.f, 6.f)));
    run(Sequence::create(spawn, spawn->reverse(), nullptr), {0.f, 1.f, 1.f, 1.f, 1.f, 1.f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0.f);

    Repeat* repeat = Repeat::create(MoveBy::create(1.f, Vec2(3.f, 0.f)), 2);
    Repeat* back = repeat->reverse();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.f);
    run(Sequence::create(repeat, back, nullptr), {0.f, 1.f, 1.f, 1.f, 1.f, 1.f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);

    // An endless action has no end to play back from, so its reverse repeats the reversed inner
    // action instead.
    RepeatForever* forever = RepeatForever::create(probe("A", 1.f))->reverse();
    EXPECT_EQ(static_cast<JournalInterval*>(forever->getInnerAction())->name, "~A");
    EXPECT_FLOAT_EQ(DelayTime::create(0.7f)->reverse()->getDuration(), 0.7f);
}

TEST_F(ActionCompositeTest, ReversingAroundAnAbsoluteActionGivesNull)
{
    // MoveTo has no reverse; the composites around it answer null instead of failing.
    auto to = [] { return MoveTo::create(1.f, Vec2(5.f, 5.f)); };
    test::LogCapture log;
    // The action without a reverse is the second child in the sequence and the first in the spawn,
    // so either position must make the whole answer null.
    EXPECT_EQ(Sequence::createWithTwoActions(probe("A", 1.f), to())->reverse(), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(to(), probe("A", 1.f))->reverse(), nullptr);
    EXPECT_EQ(Repeat::create(to(), 2)->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(to())->reverse(), nullptr);
    EXPECT_EQ(TargetedAction::create(node, to())->reverse(), nullptr);
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
}

TEST_F(ActionCompositeTest, ClonesAreIndependent)
{
    JournalInterval* a = probe("A", 1.f);
    Sequence* sequence = Sequence::createWithTwoActions(a, probe("B", 1.f));
    Sequence* copy = sequence->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.f);
    copy->startWithTarget(node);
    copy->update(0.25f);
    EXPECT_EQ(a->getTarget(), nullptr); // the copy runs children of its own
    EXPECT_EQ(journal, (Journal{"A start", "A 0.5"}));

    Repeat* repeat = Repeat::create(a, 4);
    Repeat* repeatCopy = repeat->clone();
    EXPECT_NE(repeatCopy->getInnerAction(), a);
    EXPECT_FLOAT_EQ(repeatCopy->getDuration(), 4.f);
    repeat->setInnerAction(probe("C", 1.f));
    EXPECT_EQ(static_cast<JournalInterval*>(repeat->getInnerAction())->name, "C");
}

// ---- DelayTime, ReverseTime, TargetedAction ------------------------------------

TEST_F(ActionCompositeTest, ReverseTimePlaysACloneBackwards)
{
    JournalInterval* a = probe("A", 2.f);
    ReverseTime* backwards = ReverseTime::create(a);
    EXPECT_FLOAT_EQ(backwards->getDuration(), 2.f);
    // The elapsed 0, 1 and 2 s of 2 are progress 0, 0.5 and 1, which reach the clone as 1 - t: 1,
    // 0.5 and 0.
    run(backwards, {0.f, 1.f, 1.f});
    EXPECT_EQ(a->getOriginalTarget(), nullptr); // the given action is never run
    EXPECT_EQ(journal, (Journal{"A start", "A 1", "A 0.5", "A 0", "A stop"}));

    // Its reverse plays forwards again.
    journal.clear();
    // The entries expected below read A and not ~A: reversing the backwards player gives a forward
    // run of the action itself, not of its reverse.
    auto* forwards = backwards->reverse();
    run(forwards, {0.f, 2.f});
    EXPECT_EQ(journal, (Journal{"A start", "A 0", "A 1", "A stop"}));
}

TEST_F(ActionCompositeTest, TargetedActionRunsOnItsOwnNode)
{
    Node* other = Node::create();
    TargetedAction* targeted = TargetedAction::create(other, MoveBy::create(1.f, Vec2(7.f, 0.f)));
    EXPECT_EQ(targeted->getForcedTarget(), other);
    // The wait takes the first second, so the move on other runs from 1 to 2 s. The sequence
    // itself is added for node, which must stay at 0.
    run(Sequence::create(DelayTime::create(1.f), targeted, nullptr), {0.f, 1.f, 1.f});
    EXPECT_FLOAT_EQ(other->getPositionX(), 7.f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);
    EXPECT_EQ(targeted->getTarget(), node); // stop leaves its own target

    TargetedAction* back = targeted->reverse();
    run(back, {0.f, 1.f});
    EXPECT_FLOAT_EQ(other->getPositionX(), 0.f);

    Node* third = Node::create();
    TargetedAction* copy = targeted->clone();
    // The new target is set before the run and applies to the copy alone: third moves by 7 while
    // other keeps its 0.
    copy->setForcedTarget(third);
    run(copy, {0.f, 1.f});
    EXPECT_FLOAT_EQ(third->getPositionX(), 7.f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 0.f);
}

} // namespace
