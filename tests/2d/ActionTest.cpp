/*
 * Tests the base behaviour of actions: how an interval turns time steps into progress, how an
 * instant always reports 1, and what target, tag, clone and reverse give by default. Small
 * subclasses record each value passed to update, so the tests can compare the whole sequence and
 * not just the end state. The interval cases come from a table and run through one parameterized
 * test, while the others use the shared fixture directly.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <cfloat>
#include <string>
#include <vector>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

// Exposes the progress that ActionInterval::step computes, by storing it in place of acting on the
// target.
class RecordingInterval : public ActionInterval
{
public:
    static RecordingInterval* create(float duration)
    {
        // initWithDuration comes before use because it sets the duration that step divides by;
        // autorelease then hands the first reference to the pool, so callers don't release the
        // action.
        auto* action = new RecordingInterval();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void update(float time) override { updates.push_back(time); }
    std::vector<float> updates;
};

class RecordingInstant : public ActionInstant
{
public:
    RecordingInstant() = default;
    void update(float time) override { updates.push_back(time); }
    std::vector<float> updates;
};

// Adds no overrides, so whatever it returns is the behaviour of Action itself.
class PlainAction : public Action
{
public:
    PlainAction() = default;
};

class ActionTest : public ::testing::Test
{
protected:
    void SetUp() override { node = Node::create(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    Node* node = nullptr;
};

// One row of the table: the steps are fed in order and must give exactly one update each, with the
// listed progress.
struct IntervalCase
{
    const char* name;
    float duration;
    float durationAfterInit; // set through setDuration when not negative
    std::vector<float> steps;
    std::vector<float> updates;
    bool doneAfter;
};
KITE_PRINT_CASE_BY_NAME(IntervalCase)

class ActionIntervalSteps : public ActionTest, public ::testing::WithParamInterface<IntervalCase>
{
};

// Progress is elapsed time over duration, held between 0 and 1. The first step after a start only
// sets the clock to zero, so its dt has no effect.
TEST_P(ActionIntervalSteps, TurnTimeIntoClampedProgress)
{
    const IntervalCase& c = GetParam();
    RecordingInterval* action = RecordingInterval::create(c.duration);
    if (c.durationAfterInit >= 0)
        action->setDuration(c.durationAfterInit);
    action->startWithTarget(node);
    for (float dt : c.steps)
        action->step(dt);
    ASSERT_EQ(action->updates.size(), c.updates.size());
    for (size_t i = 0; i < c.updates.size(); ++i)
        EXPECT_FLOAT_EQ(action->updates[i], c.updates[i]) << "update " << i;
    EXPECT_EQ(action->isDone(), c.doneAfter);

    // Starting again resets the clock: the next step is progress 0 again.
    action->startWithTarget(node);
    // A duration set to 0 is already reached by an elapsed time of 0, so only a positive one must
    // be unfinished after a restart.
    if (action->getDuration() > 0) {
        EXPECT_FALSE(action->isDone());
    }
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.0f);
    // Even a step of 100 s gives 0 here, which shows that the restart also brought back the
    // ignored first step.
    action->step(100.0f);
    EXPECT_FLOAT_EQ(action->updates.back(), 0.0f);
}

// In the last row setDuration stores 0 after init, yet 1e-6 s still gives 1: the division uses a
// floor in place of the zero, and the result is clamped. The names become part of the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionIntervalSteps,
    ::testing::Values(IntervalCase{"FirstStepDtIsIgnored", 1, -1, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 1}, true},
                      IntervalCase{"HalfWayIsNotDone", 2, -1, {7, 1}, {0, 0.5f}, false},
                      IntervalCase{"OvershootGivesOne", 1, -1, {0, 3}, {0, 1}, true},
                      IntervalCase{"NegativeStepGivesZero", 1, -1, {0, -0.5f}, {0, 0}, false},
                      IntervalCase{"ZeroDurationEndsOnSecondStep", 0, -1, {5, FLT_EPSILON}, {0, 1}, true},
                      IntervalCase{"DurationSetBelowTheFloor", 1, 0, {0, 1e-6f}, {0, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Init replaces a duration of 0 with FLT_EPSILON, so that progress never divides by zero; other
// values such as 0.25 are kept unchanged.
TEST_F(ActionTest, ZeroDurationIsStoredAsEpsilon)
{
    RecordingInterval* action = RecordingInterval::create(0.0f);
    EXPECT_EQ(action->getDuration(), FLT_EPSILON);
    EXPECT_EQ(RecordingInterval::create(0.25f)->getDuration(), 0.25f);
}

// The original target survives stop, so code that runs afterwards can still tell which node the
// action was started on.
TEST_F(ActionTest, StopClearsTheTargetButKeepsTheOriginalTarget)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    EXPECT_EQ(action->getTarget(), nullptr);
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);
    action->stop();
    action->stop(); // stopping twice is allowed
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
}

// An instant ignores dt altogether: steps of 5 and 0 both give 1, and it is done without being
// started.
TEST_F(ActionTest, InstantStepIsProgressOneWhateverTheStep)
{
    RecordingInstant instant;
    instant.step(5.0f);
    instant.step(0.0f);
    EXPECT_EQ(instant.updates, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_TRUE(instant.isDone());
    EXPECT_EQ(instant.getDuration(), 0.0f);
}

TEST_F(ActionTest, DescriptionCarriesTheTagAndHasNoClosingBracket)
{
    PlainAction action;
    EXPECT_EQ(action.description(), "<Action | Tag = -1");
    action.setTag(42);
    EXPECT_EQ(action.description(), "<Action | Tag = 42");
    // The subclass doesn't override description, so it prints the same text as the base.
    EXPECT_EQ(RecordingInterval::create(1)->description(), "<Action | Tag = -1");
}

TEST_F(ActionTest, BaseActionDefaults)
{
    PlainAction action;
    EXPECT_EQ(action.clone(), nullptr);
    // The call through the interface must reach the same override as the direct one.
    EXPECT_EQ(static_cast<Clonable&>(action).clone(), nullptr);
    EXPECT_EQ(action.reverse(), nullptr);
    EXPECT_TRUE(action.isDone());
}

TEST_F(ActionTest, ExtraActionClonesAndReversesIntoNewEmptyActions)
{
    ExtraAction* extra = ExtraAction::create();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());

    ExtraAction* copy = extra->clone();
    ExtraAction* reversed = extra->reverse();
    Clonable* throughInterface = static_cast<Clonable*>(extra)->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(copy, extra);
    EXPECT_NE(reversed, extra);
    // The interface returns a plain Clonable pointer, so the cast checks that the object behind it
    // is still an ExtraAction.
    EXPECT_NE(dynamic_cast<ExtraAction*>(throughInterface), nullptr);
    // Autoreleased: the pool holds the only reference.
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));
    EXPECT_EQ(copy->getReferenceCount(), 1u);

    extra->startWithTarget(node);
    extra->step(1.0f);
    EXPECT_EQ(extra->getTarget(), node);
    extra->stop();
    EXPECT_EQ(extra->getTarget(), nullptr);
}

} // namespace
