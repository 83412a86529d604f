/*
 * Drives a Scheduler by hand with invented time steps and checks which callbacks fire, in what
 * order and with what elapsed time. Control goes from a test through update() into callbacks that
 * log to the test's locals, which are then compared. The tables cover timer arithmetic and removal
 * by priority; the single tests cover changes made from inside a callback, functions queued by
 * other threads, and script timers observed through a recording engine. A timer's first update
 * just starts its clock and is not counted, so many tests begin with a step of 0, while per-frame
 * updates already run in that frame.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using test::RecordingScriptEngine;

namespace {

// Empties the current autorelease pool by hand, as these tests run no main loop that would do it
// between frames. Objects held by the pool get their pending release here, so later release
// effects depend on the remaining owners.
void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A Ref target whose selector records what it was called with.
class Target : public Ref
{
public:
    // Target derives from Ref so that static_cast can turn the address of this method into a
    // SEL_SCHEDULE; the signature has to stay void(float) for that cast to compile.
    void tick(float elapsed) { calls.push_back(elapsed); }
    void other(float elapsed) { otherCalls.push_back(elapsed); }

    // One entry per call: the size counts the firings and back() is the latest elapsed time.
    std::vector<float> calls;
    std::vector<float> otherCalls;
};

// Owns one reference to a new scheduler per test. Steps are passed in directly, so results do not
// depend on real time.
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override
    {
        // A test that releases the scheduler early must set the pointer to nullptr, or it would be
        // released a second time here.
        if (scheduler)
            scheduler->release();
        drainPool();
        // Comes after the scheduler's release, because a dying scheduler still reports its
        // remaining script handlers to the script engine.
        ScriptEngineManager::destroyInstance();
    }

    // Runs one frame per step.
    void run(const std::vector<float>& steps)
    {
        for (float dt : steps)
            scheduler->update(dt);
    }

    Scheduler* scheduler = nullptr;
    // Just the addresses matter: they serve as distinct target keys for callback timers and
    // per-frame updates, which accept a target that is not a Ref. The values are not read.
    int tokens[8] = {};
};

// ---- timer arithmetic -----------------------------------------------------------

struct TimerCase
{
    const char* name;
    // Seconds between firings; 0 fires on each update after the one that starts the timer.
    float interval;
    // Firings after the first one, so 0 fires once and 2 fires three times.
    unsigned int repeat;
    // Replaces the first interval instead of adding to it: with interval 1 and delay 2 the first
    // firing comes at 2 s, not 3 s. With 0 the first firing waits for one interval.
    float delay;
    float timeScale;
    // Unscaled seconds, one entry per update.
    std::vector<float> steps;
    std::vector<int> firedAtStep;       // index of the step in which each firing happened
    std::vector<float> elapsedAtFiring; // what the callback was handed
    // Whether the timer is expected to remain after the last step; false for rows whose repeat
    // count runs out.
    bool scheduledAfter;
};
KITE_PRINT_CASE_BY_NAME(TimerCase)

class SchedulerTimerTable : public SchedulerTest, public ::testing::WithParamInterface<std::tuple<TimerCase, bool>>
{
};

// Runs a row through one of the two scheduling forms. Both must give the same firing steps and
// elapsed times, so the two forms share one set of expectations.
TEST_P(SchedulerTimerTable, FiresWhenItShould)
{
    const TimerCase& c = std::get<0>(GetParam());
    const bool useSelector = std::get<1>(GetParam());
    scheduler->setTimeScale(c.timeScale);

    Target target;
    // Declared outside the loop because the callback captures it by reference and reads the index
    // of the step being run.
    int step = 0;
    std::vector<int> fired;
    std::vector<float> elapsed;
    if (useSelector) {
        scheduler->schedule(static_cast<SEL_SCHEDULE>(&Target::tick), &target, c.interval, c.repeat, c.delay, false);
    } else {
        scheduler->schedule(
            [&](float e) {
                fired.push_back(step);
                elapsed.push_back(e);
            },
            &target, c.interval, c.repeat, c.delay, false, "timer");
    }

    for (step = 0; step < static_cast<int>(c.steps.size()); ++step) {
        // The selector has no access to the step index, so a firing is detected from the growth of
        // the call list across this update.
        size_t before = target.calls.size();
        scheduler->update(c.steps[step]);
        if (useSelector && target.calls.size() > before) {
            fired.push_back(step);
            elapsed.push_back(target.calls.back());
        }
    }

    EXPECT_EQ(fired, c.firedAtStep);
    // Must be an ASSERT: the loop below indexes both vectors with the same i and would read past
    // the end if the sizes differed.
    ASSERT_EQ(elapsed.size(), c.elapsedAtFiring.size());
    for (size_t i = 0; i < elapsed.size(); ++i)
        EXPECT_FLOAT_EQ(elapsed[i], c.elapsedAtFiring[i]) << "firing " << i;

    if (useSelector) {
        // A selector timer that is still there keeps firing; one that ended never does.
        size_t before = target.calls.size();
        // A step of 1000 exceeds each interval and delay in the table, even at a time scale of
        // 0.5, so a surviving timer is bound to fire here.
        run({1000.0f, 1000.0f});
        EXPECT_EQ(target.calls.size() > before, c.scheduledAfter);
    } else {
        EXPECT_EQ(scheduler->isScheduled("timer", &target), c.scheduledAfter);
    }
    // The target and the captured locals live in this function, while the scheduler lives until
    // TearDown, so nothing may keep pointing at them.
    scheduler->unscheduleAllForTarget(&target);
}

constexpr unsigned int kForever = SCHEDULER_REPEAT_FOREVER;

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTimerTable,
    ::testing::Combine(
        ::testing::Values(
            TimerCase{"RepeatZeroFiresOnce", 1, 0, 0, 1, {0.3f, 1, 1, 1}, {1}, {1}, false},
            TimerCase{"RepeatTwoFiresThreeTimes", 1, 2, 0, 1, {0, 1, 1, 1, 1, 1}, {1, 2, 3}, {1, 1, 1}, false},
            TimerCase{"ForeverNeverStops",
                      1,
                      kForever,
                      0,
                      1,
                      {0, 1, 1, 1, 1, 1, 1},
                      {1, 2, 3, 4, 5, 6},
                      {1, 1, 1, 1, 1, 1},
                      true},
            TimerCase{"IntervalZeroFiresFromSecondUpdate",
                      0,
                      kForever,
                      0,
                      1,
                      {0.25f, 0.25f, 0.25f, 0.25f},
                      {1, 2, 3},
                      {0.25f, 0.25f, 0.25f},
                      true},
            TimerCase{"DelayThenEveryInterval", 1, kForever, 2, 1, {0, 1, 1, 1, 1}, {2, 3, 4}, {2, 1, 1}, true},
            TimerCase{"TimeBeyondDelayCarriesOver", 1, kForever, 2, 1, {0, 2.5f, 0.5f, 0.5f}, {1, 2}, {2.5f, 1}, true},
            TimerCase{"TimeBeyondIntervalIsDropped", 1, kForever, 0, 1, {0, 1.5f, 0.5f, 1}, {1, 3}, {1.5f, 1.5f}, true},
            TimerCase{"LongStepFiresOnce", 1, kForever, 0, 1, {0, 10, 0.5f}, {1}, {10}, true},
            TimerCase{"DelayedOneShotRemovesItself", 0, 0, 1.5f, 1, {0, 1, 1, 1}, {2}, {2}, false},
            TimerCase{"HalfTimeScaleNeedsTwiceTheSteps", 1, kForever, 0, 0.5f, {0, 1, 1, 1, 1}, {2, 4}, {1, 1}, true}),
        ::testing::Bool()),
    [](const auto& info) {
        // The suffix keeps names unique, since each row occurs twice. GoogleTest wants letters and
        // digits here, so row names must not contain spaces or punctuation.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Selector" : "Callback");
    });

// A timer is identified by its target and key. Scheduling an existing pair keeps the old callback,
// repeat count and delay, and takes over the interval alone.
TEST_F(SchedulerTest, SchedulingAKeyAgainOnlyChangesTheInterval)
{
    Target target;
    int first = 0;
    int second = 0;
    scheduler->schedule([&](float) { ++first; }, &target, 1.0f, 1, 0.0f, false, "k");
    // Had the delay and repeat count been taken as well, the first firing would come at 5 s and
    // the timer would never end.
    scheduler->schedule([&](float) { ++second; }, &target, 3.0f, kForever, 5.0f, false, "k");
    // A selector timer on the same target is a different timer.
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Target::tick), &target, 1.0f, false);

    run({0, 1, 1, 1, 1, 1, 1}); // 6 s of frames
    EXPECT_EQ(second, 0);
    EXPECT_EQ(first, 2); // fired at 3 s and 6 s, then ended by its repeat count of 1
    EXPECT_FALSE(scheduler->isScheduled("k", &target));
    // One firing per 1 s step; the zero step started the clock. The callback timer ending on this
    // target did not disturb it.
    EXPECT_EQ(target.calls.size(), 6u);

    // The same for selectors.
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Target::tick), &target, 2.0f, false);
    target.calls.clear();
    // No starting step is needed, as the timer is already running and began again from zero at its
    // last firing. At interval 2, four steps of 1 s give two firings.
    run({1, 1, 1, 1});
    EXPECT_EQ(target.calls.size(), 2u);
}

// Removal requests that match nothing must leave the existing timer untouched, a null target
// included.
TEST_F(SchedulerTest, UnscheduleIgnoresWhatIsNotThere)
{
    Target target;
    int fired = 0;
    scheduler->schedule([&](float) { ++fired; }, &target, 0.0f, kForever, 0.0f, false, "k");
    scheduler->unschedule("", &target);
    scheduler->unschedule("k", nullptr);
    scheduler->unschedule("other", &target);
    scheduler->unschedule(static_cast<SEL_SCHEDULE>(&Target::tick), &target); // only callback timers here
    EXPECT_TRUE(scheduler->isScheduled("k", &target));
    EXPECT_FALSE(scheduler->isScheduled("k", nullptr));
    run({0, 1});
    // The zero step starts the timer and the second step fires it once, which shows that it
    // survived the calls above.
    EXPECT_EQ(fired, 1);

    scheduler->unschedule("k", &target);
    EXPECT_FALSE(scheduler->isScheduled("k", &target));
    run({1, 1});
    EXPECT_EQ(fired, 1);
}

// ---- changes made while timers run --------------------------------------------------

// Counts its own destruction, to see when a timer's callback is destroyed.
struct Sentinel
{
    // The counter belongs to the test and must outlive each holder of the sentinel.
    explicit Sentinel(int* destroyed) : destroyed(destroyed) {}
    ~Sentinel() { ++*destroyed; }
    int* destroyed;
};

TEST_F(SchedulerTest, TimerRemovingItselfSurvivesItsStepAndTheNextTimerStillRuns)
{
    Target target;
    std::vector<std::string> order;
    int destroyed = 0;
    // Shared ownership lets the callback be copied into the scheduler without counting a
    // destruction per copy; the counter rises when the last copy goes.
    auto sentinel = std::make_shared<Sentinel>(&destroyed);
    scheduler->schedule(
        [&, sentinel](float) {
            order.push_back("a");
            scheduler->unschedule("a", &target);
            // The callback (and what it holds) is still alive here.
            EXPECT_EQ(destroyed, 0);
            // Reads the capture after the timer was unscheduled, which is valid only if the
            // scheduler keeps the running callback alive until it returns.
            order.push_back(sentinel ? "a-alive" : "a-dead");
        },
        &target, 0.0f, kForever, 0.0f, false, "a");
    // Drops the test's own reference so that the callback's copy is the last one. Otherwise the
    // count would still be 0 after the timer's removal.
    sentinel.reset();
    scheduler->schedule([&](float) { order.push_back("b"); }, &target, 0.0f, kForever, 0.0f, false, "b");
    scheduler->schedule([&](float) { order.push_back("c"); }, &target, 0.0f, kForever, 0.0f, false, "c");

    run({0, 1});
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a-alive", "b", "c"}));
    // Kept during the callback but not beyond the update: the sentinel is gone once run() returns,
    // and exactly once.
    EXPECT_EQ(destroyed, 1);
    order.clear();
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c"}));
}

TEST_F(SchedulerTest, TimerRemovingOthersMidPass)
{
    Target target;
    Target later; // its record comes after target's
    std::vector<std::string> order;
    scheduler->schedule(
        [&](float) {
            order.push_back("a");
            scheduler->unschedule("c", &target);       // behind it in the same record
            scheduler->unscheduleAllForTarget(&later); // a later record
        },
        &target, 0.0f, kForever, 0.0f, false, "a");
    scheduler->schedule([&](float) { order.push_back("b"); }, &target, 0.0f, kForever, 0.0f, false, "b");
    scheduler->schedule([&](float) { order.push_back("c"); }, &target, 0.0f, kForever, 0.0f, false, "c");
    scheduler->schedule([&](float) { order.push_back("x"); }, &later, 0.0f, kForever, 0.0f, false, "x");

    run({0, 1});
    // Timer a removes c and x before the pass reaches them, so neither fires in this frame; b sits
    // between them and still has its turn.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(scheduler->isScheduled("x", &later));
}

TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetThenSchedulingAgain)
{
    Target target;
    Target after;
    std::vector<std::string> order;
    scheduler->schedule(
        [&](float) {
            order.push_back("a");
            scheduler->unscheduleAllForTarget(&target);
            // Adds to a target whose timers were all just removed, while its record is being
            // walked. The inner lambda refers to the test's locals and not to the enclosing
            // callback, so it stays valid after a is destroyed.
            scheduler->schedule([&](float) { order.push_back("n"); }, &target, 0.0f, kForever, 0.0f, false, "n");
        },
        &target, 0.0f, kForever, 0.0f, false, "a");
    scheduler->schedule([&](float) { order.push_back("b"); }, &target, 0.0f, kForever, 0.0f, false, "b");
    scheduler->schedule([&](float) { order.push_back("z"); }, &after, 0.0f, kForever, 0.0f, false, "z");

    run({0, 1});
    // Timer b went with the rest of its target, and n does not fire in the frame that added it.
    // The pass still moves on to the next target.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "z"}));
    EXPECT_TRUE(scheduler->isScheduled("n", &target));
    EXPECT_FALSE(scheduler->isScheduled("a", &target));
    order.clear();
    run({1, 1});
    // The first step starts n, so z fires alone; the second fires n and then z, as the target kept
    // its place ahead of the other one.
    EXPECT_EQ(order, (std::vector<std::string>{"z", "n", "z"}));
}

// Covers a timer whose repeat count runs out in the same step in which its callback replaced it:
// ending the old timer must not remove the new one under the same key.
TEST_F(SchedulerTest, OneShotThatReschedulesItsOwnKeyKeepsTheNewTimer)
{
    Target target;
    std::vector<std::string> fired;
    scheduler->schedule(
        [&](float) {
            fired.push_back("first");
            // Re-arm under the same name with other settings.
            scheduler->unschedule("once", &target);
            // The removal just before is needed, because scheduling a key that still exists would
            // change its interval alone and drop this callback and delay.
            scheduler->schedule([&](float) { fired.push_back("second"); }, &target, 0.0f, 0, 2.0f, false, "once");
        },
        &target, 0.0f, 0, 1.0f, false, "once");

    run({0, 1}); // first fires and ends by its count
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(scheduler->isScheduled("once", &target));
    // The first step starts the new timer and the next two make up its delay of 2 s, so it fires
    // in the third step and then ends.
    run({1, 1, 1});
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(scheduler->isScheduled("once", &target));
}

TEST_F(SchedulerTest, PausedTargetKeepsTimersAndUpdateButSkipsThem)
{
    Target target;
    int fired = 0;
    int updates = 0;
    scheduler->schedule([&](float) { ++fired; }, &target, 0.0f, kForever, 0.0f, false, "k");
    scheduler->schedulePerFrame([&](float) { ++updates; }, &target, 0, false);
    // Starts the timer without firing it, but already runs the per-frame update once. That is why
    // the paused check below expects 0 firings and 1 update.
    run({0});
    scheduler->pauseTarget(&target);
    run({1, 1});
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(updates, 1);
    scheduler->resumeTarget(&target);
    run({1});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(updates, 2);

    // A timer added to a paused target's record does not unpause it.
    scheduler->pauseTarget(&target);
    // The paused argument is false here, yet the target stays paused: for a target that already
    // has timers, the existing state wins.
    scheduler->schedule([&](float) { ++fired; }, &target, 0.0f, kForever, 0.0f, false, "k2");
    run({1, 1});
    EXPECT_EQ(fired, 1);

    // Paused at creation.
    Target other;
    int otherFired = 0;
    // With no earlier timers for this target, the paused argument does set the state.
    scheduler->schedule([&](float) { ++otherFired; }, &other, 0.0f, kForever, 0.0f, true, "k");
    run({1, 1});
    EXPECT_EQ(otherFired, 0);
}

// ---- per-frame updates ------------------------------------------------------------

TEST_F(SchedulerTest, UpdatesRunByPriorityAndSchedulingOrder)
{
    std::vector<std::string> order;
    struct Entry
    {
        const char* name;
        int priority;
    };
    // Lower numbers run first and equal ones keep their scheduling order. The system entry is
    // added last to show that its priority, not its position, puts it in front.
    const Entry entries[] = {{"three", 3},    {"minus5a", -5}, {"zero", 0},
                             {"minus5b", -5}, {"zero2", 0},    {"system", Scheduler::PRIORITY_SYSTEM}};
    int index = 0;
    for (const Entry& e : entries) {
        const char* name = e.name;
        // Each entry needs its own token, since a target has one per-frame update and a second
        // call would change it. The name is captured by value because the loop variable is gone
        // when the callback runs.
        scheduler->schedulePerFrame([&order, name](float) { order.push_back(name); }, &tokens[index++], e.priority,
                                    false);
    }
    run({0.5f});
    EXPECT_EQ(order, (std::vector<std::string>{"system", "minus5a", "minus5b", "zero", "zero2", "three"}));
}

TEST_F(SchedulerTest, UpdatesGetTheScaledStep)
{
    std::vector<float> steps;
    scheduler->schedulePerFrame([&](float dt) { steps.push_back(dt); }, &tokens[0], 0, false);
    scheduler->setTimeScale(0.25f);
    run({1.0f});
    scheduler->setTimeScale(1.0f);
    run({0.5f});
    // Exact comparison works because 0.25 and 0.5 have exact float representations.
    EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.5f}));
}

// Outside update(), a changed priority moves the entry and takes the new callback; an unchanged
// priority alters nothing but the paused state.
TEST_F(SchedulerTest, ReschedulingMovesThePriorityOutsideUpdate)
{
    std::vector<std::string> order;
    scheduler->schedulePerFrame([&](float) { order.push_back("a"); }, &tokens[0], 1, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &tokens[1], 2, false);
    // Moves a behind b; the new callback replaces the old one.
    scheduler->schedulePerFrame([&](float) { order.push_back("a'"); }, &tokens[0], 5, false);
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a'"}));

    // Same priority: only the paused state changes, the callback stays.
    order.clear();
    scheduler->schedulePerFrame([&](float) { order.push_back("ignored"); }, &tokens[0], 5, true);
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"b"}));
    order.clear();
    scheduler->resumeTarget(&tokens[0]);
    run({1});
    // The earlier callback runs after resuming, so the one passed with the unchanged priority was
    // dropped.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a'"}));
}

TEST_F(SchedulerTest, ReschedulingDuringUpdateTakesOnlyThePausedState)
{
    std::vector<std::string> order;
    bool done = false;
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("first");
            // Without this guard the second frame would pause the other update again, and the
            // resume below would have no visible effect.
            if (!done) {
                done = true;
                // While the list is being walked, the priority of -100 and the new callback are
                // ignored; the paused flag alone takes effect.
                scheduler->schedulePerFrame([&](float) { order.push_back("new"); }, &tokens[1], -100, true);
            }
        },
        &tokens[0], -1, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("second"); }, &tokens[1], 0, false);

    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"first"})); // paused at once, even later in this frame
    order.clear();
    scheduler->resumeTarget(&tokens[1]);
    run({1});
    // Kept its old priority and callback.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SchedulerTest, RemovingUpdatesDuringUpdate)
{
    std::vector<std::string> order;
    int frame = 0;
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("a");
            // Limits the removals to the first frame, so the second one shows the lasting result.
            if (frame == 0) {
                scheduler->unscheduleUpdate(&tokens[1]); // the next one: skipped at once
                scheduler->unscheduleUpdate(&tokens[0]); // itself
            }
        },
        &tokens[0], 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &tokens[1], 0, false);
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("c");
            // Entry a was removed earlier in this same update. Scheduling it again takes that
            // removal back and keeps its old callback, which is why "unused" never appears.
            if (frame == 0) {
                // Revives a's entry in the same frame.
                scheduler->schedulePerFrame([&](float) { order.push_back("unused"); }, &tokens[0], 0, false);
            }
        },
        &tokens[2], 0, false);

    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
    frame = 1;
    order.clear();
    run({1});
    // Entry a is back in its old place, while b, which nothing revived, stays gone.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
}

TEST_F(SchedulerTest, UpdateAddedDuringUpdateRunsOnlyWhenItLandsBehindTheNextEntry)
{
    std::vector<std::string> order;
    bool added = false;
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("a");
            if (!added) {
                added = true;
                scheduler->schedulePerFrame([&](float) { order.push_back("before"); }, &tokens[3], -1, false);
                scheduler->schedulePerFrame([&](float) { order.push_back("between"); }, &tokens[5], 1, false);
                // The three additions land at different points relative to b, the entry the pass
                // takes next: in front of the running entry, between it and b, and after b. The
                // pass cannot reach the first two in this frame.
                scheduler->schedulePerFrame([&](float) { order.push_back("behind"); }, &tokens[4], 10, false);
            }
        },
        &tokens[0], 1, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &tokens[1], 2, false);
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "behind"}));
    order.clear();
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"before", "a", "between", "b", "behind"}));
}

// Sums the steps, so the total shows both that update() ran and which delta it was given.
class CountingNode : public Node
{
public:
    void update(float delta) override { total += delta; }
    float total = 0;
};

TEST_F(SchedulerTest, ScheduleUpdateCallsTheTargetsUpdate)
{
    auto* node = new CountingNode();
    scheduler->scheduleUpdate(node, 0, false);
    run({0.5f, 0.25f});
    // Both steps count, 0.5 + 0.25: a per-frame update has no starting frame as a timer has.
    EXPECT_FLOAT_EQ(node->total, 0.75f);
    scheduler->unscheduleUpdate(node);
    run({1});
    EXPECT_FLOAT_EQ(node->total, 0.75f);
    // Gives up the reference from new, after the unscheduling, so the scheduler has no update left
    // to call on the node.
    node->release();
}

struct MinPriorityCase
{
    const char* name;
    // Updates with this priority or a higher number are removed.
    int minPriority;
    // Names logged over two frames, so an update that remains appears twice.
    std::vector<std::string> survivors;
};
KITE_PRINT_CASE_BY_NAME(MinPriorityCase)

class SchedulerMinPriority : public SchedulerTest, public ::testing::WithParamInterface<MinPriorityCase>
{
};

TEST_P(SchedulerMinPriority, RemovesUpdatesFromThePriorityUpAndAllTimers)
{
    const MinPriorityCase& c = GetParam();
    std::vector<std::string> order;
    struct Entry
    {
        const char* name;
        int priority;
    };
    const Entry entries[] = {{"system", Scheduler::PRIORITY_SYSTEM}, {"minus5", -5}, {"zero", 0}, {"three", 3}};
    int index = 0;
    for (const Entry& e : entries) {
        const char* name = e.name;
        scheduler->schedulePerFrame([&order, name](float) { order.push_back(name); }, &tokens[index++], e.priority,
                                    false);
    }
    // A timer target loses its update too, whatever the priority.
    scheduler->schedulePerFrame([&](float) { order.push_back("timerTargetUpdate"); }, &tokens[5],
                                Scheduler::PRIORITY_SYSTEM + 1, false);
    // Makes tokens[5] a timer target. Its update sits next to the system priority and would
    // outlast most thresholds by number alone, but it goes together with the timer.
    scheduler->schedule([&](float) { order.push_back("timer"); }, &tokens[5], 0.0f, kForever, 0.0f, false, "t");
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // Script timers are removed at any threshold, and their handler must be reported back to the
    // engine.
    scheduler->scheduleScriptFunc(77, 0.0f, false);
    drainPool();

    scheduler->unscheduleAllWithMinPriority(c.minPriority);
    run({0, 1});
    EXPECT_EQ(order, c.survivors);
    EXPECT_TRUE(engine->scheduleEvents.empty());
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{77});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerMinPriority,
    ::testing::Values(MinPriorityCase{"Positive", 1, {"system", "minus5", "zero", "system", "minus5", "zero"}},
                      MinPriorityCase{"Zero", 0, {"system", "minus5", "system", "minus5"}},
                      MinPriorityCase{"Negative", -5, {"system", "system"}},
                      MinPriorityCase{"System", Scheduler::PRIORITY_SYSTEM, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- functions from other threads -------------------------------------------------

TEST_F(SchedulerTest, FunctionsQueuedFromManyThreadsAllRunInOrderOnTheUpdatingThread)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    const auto mainThread = std::this_thread::get_id();
    // One list per thread, created up front. The lists need no lock because the queued functions
    // append to them on the updating thread.
    std::vector<std::vector<int>> seen(kThreads);
    // Atomic because the main thread polls it while the workers increment it.
    std::atomic<int> finished{0};
    bool offThread = false;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Captures t and i by value: the function runs in a later update, when this
                // iteration and even the thread may be over.
                scheduler->performFunctionInEngineThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread)
                        offThread = true;
                    seen[t].push_back(i);
                });
            }
            ++finished;
        });
    }
    // Frames run while the threads queue.
    while (finished.load() < kThreads)
        scheduler->update(0.016f);
    for (auto& thread : threads)
        thread.join();
    // A function may be queued after the last update in the loop took its batch but before its
    // thread counted itself finished. Once all threads are joined, one more update collects the
    // rest.
    scheduler->update(0.016f);

    EXPECT_FALSE(offThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        // Order is guaranteed within one thread's queue calls; how the threads interleave is left
        // open.
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(SchedulerTest, FunctionQueuedByAQueuedFunctionRunsNextFrame)
{
    std::vector<std::string> order;
    scheduler->performFunctionInEngineThread([&] {
        order.push_back("outer");
        // Queued while the batch is running, so it waits for the next update. If it joined the
        // current batch, a function that queues itself again would keep update() from returning.
        scheduler->performFunctionInEngineThread([&] { order.push_back("inner"); });
    });
    scheduler->performFunctionInEngineThread([&] { order.push_back("second"); });
    run({0});
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "second"}));
    run({0});
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "second", "inner"}));
}

TEST_F(SchedulerTest, QueuedFunctionsRunAfterUpdatesTimersAndScriptTimers)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    std::vector<std::string> order;
    engine->onEvent = [&](ScriptEvent*) { order.push_back("script"); };
    scheduler->performFunctionInEngineThread([&] { order.push_back("queued"); });
    scheduler->schedule([&](float) { order.push_back("timer"); }, &tokens[0], 0.0f, kForever, 0.0f, false, "t");
    scheduler->schedulePerFrame([&](float) { order.push_back("update"); }, &tokens[1], 0, false);
    scheduler->scheduleScriptFunc(5, 0.0f, false);
    // Starts the clocks of the timer and the script timer. The log is then cleared, and a second
    // function is queued because the first ran in this frame.
    run({0});
    order.clear();
    scheduler->performFunctionInEngineThread([&] { order.push_back("queued"); });
    run({1});
    EXPECT_EQ(order, (std::vector<std::string>{"update", "timer", "script", "queued"}));
}

// ---- script timers ----------------------------------------------------------------

TEST_F(SchedulerTest, ScriptTimersSendScheduleEventsUntilRemoved)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    unsigned int first = scheduler->scheduleScriptFunc(11, 0.5f, false);
    // Starts paused and never fires, but still holds its handler until the scheduler is destroyed.
    unsigned int second = scheduler->scheduleScriptFunc(12, 0.0f, true);
    unsigned int third = scheduler->scheduleScriptFunc(0, 0.0f, false); // no handler: nothing is sent
    drainPool();
    // Ids start at 1 or above and are handed out in sequence, also for the entry without a
    // handler.
    EXPECT_GE(first, 1u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);

    // At interval 0.5 the clock reaches 0.3 and then 0.6, which fires with 0.6 and restarts from
    // zero. Two more steps do the same, giving two events of 0.6.
    run({0, 0.3f, 0.3f, 0.3f, 0.3f});
    ASSERT_EQ(engine->scheduleEvents.size(), 2u);
    for (const auto& event : engine->scheduleEvents) {
        EXPECT_EQ(event.handler, 11);
        EXPECT_FLOAT_EQ(event.elapsed, 0.6f);
        EXPECT_EQ(event.node, nullptr);
    }
    EXPECT_TRUE(engine->removedHandlers.empty());

    scheduler->unscheduleScriptEntry(first);
    EXPECT_TRUE(engine->removedHandlers.empty()); // removed by the next update
    scheduler->unscheduleScriptEntry(9999999);    // unknown ids are ignored
    // Long enough for the timer to fire again, so an unchanged event count shows that the marked
    // entry is dropped before it can run.
    run({0.6f});
    EXPECT_EQ(engine->scheduleEvents.size(), 2u);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{11});

    // Destroying the scheduler gives back the remaining handlers; the empty one sends nothing.
    scheduler->release();
    // Keeps TearDown from releasing the scheduler again.
    scheduler = nullptr;
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 12}));
}

TEST_F(SchedulerTest, ScriptTimerMayRemoveEveryScriptTimerWhileItRuns)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    unsigned int older = scheduler->scheduleScriptFunc(21, 0.0f, false);
    scheduler->scheduleScriptFunc(22, 0.0f, false);
    drainPool();
    (void)older;

    // Newest first: 22 runs and empties the list, so 21 is never reached.
    engine->onEvent = [&](ScriptEvent*) { scheduler->unscheduleAll(); };
    run({0, 1});
    ASSERT_EQ(engine->scheduleEvents.size(), 1u);
    EXPECT_EQ(engine->scheduleEvents[0].handler, 22);
    // 22 was kept alive until its own step ended.
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21, 22}));
    run({1});
    EXPECT_EQ(engine->scheduleEvents.size(), 1u);
}

TEST_F(SchedulerTest, ScriptTimerMarkedByAnotherScriptTimerIsNotRunAfterwards)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    unsigned int older = scheduler->scheduleScriptFunc(31, 0.0f, false);
    scheduler->scheduleScriptFunc(32, 0.0f, false);
    drainPool();
    // Runs at each event, so the second one passes an id that is already gone, which is ignored.
    engine->onEvent = [&](ScriptEvent*) { scheduler->unscheduleScriptEntry(older); };
    run({0, 1, 1});
    std::vector<int> handlers;
    for (const auto& event : engine->scheduleEvents)
        handlers.push_back(event.handler);
    // The newer timer runs first and marks 31 before its turn, so 31 does not fire even in the
    // frame in which it was marked.
    EXPECT_EQ(handlers, (std::vector<int>{32, 32}));
    // Reported once, although its removal was requested twice.
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{31});
}

} // namespace
