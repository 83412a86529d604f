/*
 * Drives armatures built in code through updates of 1/60 s and checks when movements start, loop
 * and end, which key-frame events are raised and where the tweened bone stands. A test registers
 * its records through ArmatureBuilder, creates an armature from them by name, plays a movement and
 * then calls update itself, so one step equals one frame at scale 1. Listeners that must see the
 * first events go in before play, because play can already raise some. Several tests change state
 * from inside a listener: they jump, remove a bone or swap the animation data. The data manager is
 * a singleton, so the fixture destroys it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/Bone.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/Tween.h"
#include "editor/armature/ArmatureBuilder.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace studio;
using studio::test::ArmatureBuilder;
using studio::test::EventLog;
using Entry = studio::test::EventLog::Entry;

namespace {

// At process scale 1 a step of this length advances a movement by one frame, so numbers of updates
// and frame indexes can be compared directly.
constexpr float kStep = 1.0f / 60.0f;

class ArmatureAnimationTest : public kite::test::SceneGraphTest
{
protected:
    void TearDown() override
    {
        // The pool goes first, so armatures left in it by a test are released while the data
        // manager still exists.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        SceneGraphTest::TearDown();
    }

    // One bone "body" moving x from 0 to 100 over frames 0..10.
    static studio::test::Movement slide(const std::string& name, int duration, int durationTo, int durationTween,
                                        bool loop)
    {
        // With linear easing the track gains 100 / 10 = 10 units a frame, which the position
        // checks below count on: frame 5 is 50, frame 6 is 60. A duration of 11 covers frames 0 to
        // 10.
        return {name, duration, durationTo, durationTween, loop, {{"body", {{0, 0}, {10, 100}}}}};
    }
    // The returned armature carries no retain for the caller. A test that clears the pool while
    // still using it must retain it first.
    Armature* body(const std::vector<studio::test::Movement>& movements)
    {
        ArmatureBuilder builder("hero");
        builder.bone({"body"});
        for (const auto& m : movements)
            builder.movement(m);
        builder.add();
        Armature* armature = Armature::create("hero");
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. A failed create is reported here and the null
        // still reaches the caller.
        EXPECT_NE(armature, nullptr);
        return armature;
    }
    // Takes x from the bone's tween data rather than from the bone itself. Call it only on an
    // armature that has a bone "body".
    float bodyX(Armature* armature) { return armature->getBone("body")->getTweenData()->x; }
};

// One row of the timeline table. The whole event list is compared, so an extra event fails a row
// just as a missing one does.
struct TimelineCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    studio::test::Movement movement;
    // Handed to play as its loop argument: -1 follows the movement's own flag, 0 makes it run once
    // even when that flag is true.
    int loop;
    int updates;
    // The first update has number 1; number 0 marks an event raised inside play.
    std::vector<Entry> expected;
    // Empty once the movement has completed. A looping movement, or one of duration zero, is still
    // named here.
    std::string idAfter;
};
KITE_PRINT_CASE_BY_NAME(TimelineCase)

class ArmatureAnimationTimeline : public ArmatureAnimationTest, public ::testing::WithParamInterface<TimelineCase>
{
};

TEST_P(ArmatureAnimationTimeline, RaisesItsMovementEventsAtTheirUpdates)
{
    const TimelineCase& c = GetParam();
    Armature* armature = body({c.movement});
    EventLog log;
    // Must come before play: a movement without blend-in raises Start during that call, and a
    // listener set later would miss it.
    log.listen(armature);
    // The -1 leaves the blend-in length to the movement's durationTo, which is why Start is due at
    // update 5 for a durationTo of 5.
    armature->getAnimation()->play(c.movement.name, -1, c.loop);
    log.run(armature, c.updates);
    EXPECT_EQ(log.entries, c.expected);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), c.idAfter);
}

// Blend-in and length add up to the expected updates. "walk" blends in over 5 updates, so Start
// comes at 5 and its 20 frames end at 25, 45 and 65; the next end, 85, lies past the 70 updates
// run. With loop 0 the same movement raises Complete at 25 and then stays silent. "pose" has no
// length, so it reports neither a start nor an end, even after its blend-in of 5.
INSTANTIATE_TEST_SUITE_P(
    Movements, ArmatureAnimationTimeline,
    ::testing::Values(
        TimelineCase{"Looping",
                     {"walk", 20, 5, 20, true, {{"body", {{0, 0}, {10, 100}}}}},
                     -1,
                     70,
                     {{5, MovementEventType::Start, "walk"},
                      {25, MovementEventType::LoopComplete, "walk"},
                      {45, MovementEventType::LoopComplete, "walk"},
                      {65, MovementEventType::LoopComplete, "walk"}},
                     "walk"},
        TimelineCase{"LoopZeroCompletes",
                     {"walk", 20, 5, 20, true, {{"body", {{0, 0}, {10, 100}}}}},
                     0,
                     70,
                     {{5, MovementEventType::Start, "walk"}, {25, MovementEventType::Complete, "walk"}},
                     ""},
        TimelineCase{"DurationZeroRaisesNothing", {"pose", 0, 5, 0, true, {{"body", {{0, 40}}}}}, -1, 30, {}, "pose"},
        TimelineCase{"NoBlendInStartsAtOnce",
                     {"jump", 10, 0, 0, false, {{"body", {{0, 0}, {9, 90}}}}},
                     -1,
                     30,
                     {{0, MovementEventType::Start, "jump"}, {10, MovementEventType::Complete, "jump"}},
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No update runs between the calls and the reads, so the 40 can come only from play itself. "rest"
// goes first so that a different value has to be replaced.
TEST_F(ArmatureAnimationTest, AMovementOfDurationZeroIsPosedByPlay)
{
    Armature* armature = body({slide("rest", 11, 0, 10, true), {"pose", 0, 0, 0, true, {{"body", {{0, 40}}}}}});
    armature->getAnimation()->play("rest");
    EXPECT_FLOAT_EQ(bodyX(armature), 0.0f);
    armature->getAnimation()->play("pose");
    EXPECT_FLOAT_EQ(bodyX(armature), 40.0f);
}

// A frame time of 1.5 s must leave percent and position untouched, while exactly 1.0 s must still
// advance the movement: the limit does not include one second itself.
TEST_F(ArmatureAnimationTest, AStallOfMoreThanASecondIsDropped)
{
    Armature* armature = body({slide("walk", 11, 0, 10, true)});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    // Three steps take the movement off its start, so a stall that reset it to frame 0 would show
    // up in the checks.
    armature->update(3 * kStep);
    const float percent = animation->getCurrentPercent();
    const float x = bodyX(armature);
    armature->update(1.5f);
    // Compared exactly, since a dropped update does no arithmetic and there is no rounding to
    // allow for.
    EXPECT_EQ(animation->getCurrentPercent(), percent);
    EXPECT_EQ(bodyX(armature), x);
    armature->update(1.0f);
    EXPECT_NE(animation->getCurrentPercent(), percent);
}

TEST_F(ArmatureAnimationTest, SpeedScaleTimesMovementScaleReachesEveryTween)
{
    studio::test::Movement walk = slide("walk", 11, 0, 10, true);
    walk.scale = 0.5f;
    Armature* armature = body({walk});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 0.5f);
    // Set while the movement is already playing: 2.0 × 0.5 = 1.0 has to reach the running tween of
    // the bone as well as the animation.
    animation->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTween()->getProcessScale(), 1.0f);
    // At scale 1 the track moves 10 units a frame.
    armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), 10.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, AListPlaysEachEntryOnceAndLoopsWhenAsked)
{
    // Each pass uses its own armature and log, so the update numbers start again from 0.
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping list" : "single list");
        Armature* armature = body({slide("a", 10, 0, 0, true), slide("b", 10, 0, 0, true)});
        EventLog log;
        log.listen(armature);
        // The 10 is the blend-in for the entries, in place of the movements' own durationTo of 0.
        // An entry thus takes 10 updates to blend in and 10 to play: a starts at 10 and ends at
        // 20, b starts at 30 and ends at 40. Both movements have their loop flag set, yet the list
        // plays them once each and reports Complete, not LoopComplete.
        armature->getAnimation()->playWithNames({"a", "b"}, 10, loop);
        log.run(armature, 60);
        std::vector<Entry> expected = {{10, MovementEventType::Start, "a"},
                                       {20, MovementEventType::Complete, "a"},
                                       {30, MovementEventType::Start, "b"},
                                       {40, MovementEventType::Complete, "b"}};
        // A looping list returns to its first entry with the same 10 + 10 updates, giving 50 and
        // 60. Without looping, the 20 updates after 40 must bring nothing.
        if (loop) {
            expected.push_back({50, MovementEventType::Start, "a"});
            expected.push_back({60, MovementEventType::Complete, "a"});
        }
        EXPECT_EQ(log.entries, expected);
    }
}

TEST_F(ArmatureAnimationTest, ADirectPlayEndsAListPlay)
{
    Armature* armature = body({slide("a", 10, 0, 0, true), slide("b", 10, 0, 0, true)});
    EventLog log;
    log.listen(armature);
    armature->getAnimation()->playWithIndexes({0, 1}, 0, true);
    // Takes over before any update has run. With no blend-in and loop 0, b ends at update 10; a
    // looping list that lived on would raise more events in the 30 updates that follow.
    armature->getAnimation()->play("b", 0, 0);
    log.run(armature, 40);
    // ASSERT, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.back(), (Entry{10, MovementEventType::Complete, "b"}));
}

// What a frame event listener received, together with the update it came in. Equality and printing
// let gtest compare whole vectors and show the records that differ.
struct FrameEventRecord
{
    int update;
    std::string name;
    // Index of the key frame that carries the event.
    int origin;
    // Frame the movement had reached when the event was raised. It exceeds origin when one update
    // passes over several key frames.
    int current;
    bool operator==(const FrameEventRecord& o) const
    {
        return update == o.update && name == o.name && origin == o.origin && current == o.current;
    }
};
// Has to live in the record's own namespace, where gtest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const FrameEventRecord& r)
{
    return os << "{" << r.update << " " << r.name << " " << r.origin << " " << r.current << "}";
}

TEST_F(ArmatureAnimationTest, KeyFramesPassedInOneUpdateRaiseTheirEventsInOrder)
{
    Armature* armature = body({{"fire",
                                11,
                                0,
                                10,
                                false,
                                {{"body",
                                  {{0, 0, 0, 1, 0, 0, "e0"},
                                   {2, 0, 0, 1, 0, 0, "e2"},
                                   {4, 0, 0, 1, 0, 0, "e4"},
                                   {6, 0, 0, 1, 0, 0, "e6"},
                                   {8, 0, 0, 1, 0, 0, "e8"}}}}}});
    std::vector<FrameEventRecord> events;
    int update = 0;
    // Captures update by reference, so a record carries the value it has at that moment: 0 during
    // play, 1 during the single long update.
    armature->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int origin, int current) {
        EXPECT_EQ(bone, armature->getBone("body"));
        events.push_back({update, name, origin, current});
    });
    armature->getAnimation()->play("fire");
    update = 1;
    // Seven frames in one call: key frames 2, 4 and 6 are passed and each reports 7 as the current
    // frame, while 8 is not reached and stays silent.
    armature->update(7 * kStep);
    EXPECT_EQ(events,
              (std::vector<FrameEventRecord>{{0, "e0", 0, 0}, {1, "e2", 2, 7}, {1, "e4", 4, 7}, {1, "e6", 6, 7}}));
}

TEST_F(ArmatureAnimationTest, AFrameListenerThatJumpsRaisesNoEventsDuringTheJump)
{
    Armature* armature =
        body({{"spin", 11, 0, 10, true, {{"body", {{0, 0, 0, 1, 0, 0, "e0"}, {5, 50, 0, 1, 0, 0, "e5"}, {10, 100}}}}}});
    std::vector<FrameEventRecord> events;
    int update = 0;
    bool jumped = false;
    ArmatureAnimation* animation = armature->getAnimation();
    animation->setFrameEventCallFunc([&](Bone*, const std::string& name, int origin, int current) {
        events.push_back({update, name, origin, current});
        if (name == "e5" && !jumped) {
            // Set before the jump, so an event raised from within gotoAndPlay could not start
            // another one.
            jumped = true;
            animation->gotoAndPlay(0);
        }
    });
    animation->play("spin");
    // Counts with the captured variable itself, so a record made inside update carries that
    // update's number. The jump to frame 0 at update 5 puts the next e5 five updates later, at 10,
    // and e0 must not be raised a second time.
    for (update = 1; update <= 10; ++update)
        armature->update(kStep);
    EXPECT_EQ(events, (std::vector<FrameEventRecord>{{0, "e0", 0, 0}, {5, "e5", 5, 5}, {10, "e5", 5, 5}}));
}

// Two bones raise an event on the same frame; the listener of the first removes the other bone, whose
// event is still queued. The armature is the bones' only owner (the pool is drained).
TEST_F(ArmatureAnimationTest, AQueuedFrameEventKeepsItsBoneWhenAListenerRemovesIt)
{
    ArmatureBuilder("pair")
        .bone({"a"})
        .bone({"b"})
        .movement({"hit",
                   11,
                   0,
                   10,
                   false,
                   {{"a", {{0}, {5, 0, 0, 1, 0, 0, "ea"}, {10}}}, {"b", {{0}, {5, 0, 0, 1, 0, 0, "eb"}, {10}}}}})
        .add();
    Armature* armature = Armature::create("pair");
    ASSERT_NE(armature, nullptr);
    // Needed before the pool is cleared below, which would otherwise free the armature. The
    // release at the end of the test balances it.
    armature->retain();
    std::vector<std::string> delivered;
    ArmatureAnimation* animation = armature->getAnimation();
    animation->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int, int) {
        delivered.push_back(bone->getName() + ":" + name);
        // Only the first delivery removes a bone. The second event then arrives for a bone the
        // armature no longer has, and reading its name requires that bone to be still alive.
        if (delivered.size() == 1) {
            Bone* other = armature->getBone(bone->getName() == "a" ? "b" : "a");
            armature->removeBone(other, true);
        }
    });
    animation->play("hit");
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    // Eight steps go past key frame 5, where both bones raise their event.
    for (int i = 0; i < 8; ++i)
        armature->update(kStep);
    ASSERT_EQ(delivered.size(), 2u);
    // Which bone comes first is left open. The inequality below makes sure that both events
    // arrived, not one of them twice.
    EXPECT_TRUE(delivered[0] == "a:ea" || delivered[0] == "b:eb") << delivered[0];
    EXPECT_TRUE(delivered[1] == "a:ea" || delivered[1] == "b:eb") << delivered[1];
    EXPECT_NE(delivered[0], delivered[1]);
    armature->release();
}

TEST_F(ArmatureAnimationTest, GotoAndPlayOnAOneFrameMovementHasOnlyFrameZero)
{
    Armature* armature = body({{"still", 1, 0, 0, false, {{"body", {{0, 30}}}}}});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("still");
    animation->gotoAndPlay(0);
    // An exact comparison, which a NaN percent would fail too.
    EXPECT_EQ(animation->getCurrentPercent(), 0.0f);
    EXPECT_FLOAT_EQ(bodyX(armature), 30.0f);

    // Frame 1 is the movement's duration: ignored.
    animation->gotoAndPlay(0);
    armature->update(kStep);
    const float percent = animation->getCurrentPercent();
    animation->gotoAndPlay(1);
    EXPECT_EQ(animation->getCurrentPercent(), percent);
}

TEST_F(ArmatureAnimationTest, GotoAndPauseHoldsTheFrame)
{
    Armature* armature = body({slide("walk", 11, 0, 10, true)});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    // The call itself sets the pose: frame 5 of the 0 to 10 run is 50 before any update has been
    // made.
    animation->gotoAndPause(5);
    EXPECT_NEAR(bodyX(armature), 50.0f, 1e-3f);
    armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), 50.0f, 1e-3f);
    EXPECT_TRUE(animation->isPause());
    // Play goes on from the held frame, so one update leads from frame 5 to frame 6 and x is 60.
    // The update made during the pause is not caught up.
    animation->resume();
    armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), 60.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, BlendInEasesOutFromThePoseShown)
{
    Armature* armature = body({{"rest", 11, 0, 10, true, {{"body", {{0, 0}}}}},
                               {"reach", 11, 10, 10, true, {{"body", {{0, 100}, {10, 100}}}}}});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("rest");
    EXPECT_FLOAT_EQ(bodyX(armature), 0.0f);
    animation->play("reach");
    // Half of the 10 blend-in updates. The blend runs from the 0 left by "rest" to the 100 of the
    // first key frame; a linear one would stand at 50 here.
    for (int i = 0; i < 5; ++i)
        armature->update(kStep);
    // sin(0.5 × π/2) of the way.
    EXPECT_NEAR(bodyX(armature), 70.7107f, 1e-3f);
}

// Settings of the first of two key frames, with the x expected midway between its 0 and the next
// one's 100.
struct HoldCase
{
    const char* name;
    int easing;
    // When false, the first key frame's value is held up to the next key frame, even with linear
    // easing.
    bool tweenFrame;
    float expectedX;
};
KITE_PRINT_CASE_BY_NAME(HoldCase)

class ArmatureAnimationHold : public ArmatureAnimationTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(ArmatureAnimationHold, HalfWayBetweenTwoKeyFrames)
{
    const HoldCase& c = GetParam();
    studio::test::KeyFrame first{0, 0};
    // KeyFrame's constructor takes neither of these two, so they are assigned afterwards. They
    // belong to the first frame because it governs the stretch up to the next one.
    first.easing = c.easing;
    first.tweenFrame = c.tweenFrame;
    Armature* armature = body({{"move", 11, 0, 10, true, {{"body", {first, {10, 100}}}}}});
    armature->getAnimation()->play("move");
    for (int i = 0; i < 5; ++i)
        armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), c.expectedX, 1e-3f);
}

// Five of ten frames make t = 0.5. Linear gives 50, quadratic ease-in gives 0.5 × 0.5 = 0.25 and
// so 25, and the two holding rows stay at the first key frame's 0.
INSTANTIATE_TEST_SUITE_P(Easings, ArmatureAnimationHold,
                         ::testing::Values(HoldCase{"Linear", 0, true, 50.0f},
                                           HoldCase{"Easing10000Holds", 10000, true, 0.0f},
                                           HoldCase{"NoTweenFrameHolds", 0, false, 0.0f},
                                           HoldCase{"QuadIn", 4, true, 25.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArmatureAnimationTest, ADelayedTrackRunsAheadOfTheMovement)
{
    studio::test::Movement walk = slide("walk", 11, 4, 10, true);
    // A fraction of the cycle, not a time. When the 4 updates of blend-in are over, the track
    // stands at 1 - 0.25 = 0.75 of its run from 0 to 100, which is 75.
    walk.tracks[0].delay = 0.25f;
    Armature* armature = body({walk});
    armature->getAnimation()->play("walk");
    for (int i = 0; i < 4; ++i)
        armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), 75.0f, 1e-3f);
    // After the blend-in the track moves at the usual 10 units a frame.
    armature->update(kStep);
    EXPECT_NEAR(bodyX(armature), 85.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, KeyFrameSearchEndsWithinOneCycleOnFramesOutOfOrder)
{
    // Frame indexes as a broken file may leave them.
    Armature* armature = body({{"mixed",
                                13,
                                0,
                                12,
                                true,
                                {{"body",
                                  {{0, 0, 0, 1, 0, 0, "a"},
                                   {9, 90, 0, 1, 0, 0, "b"},
                                   {3, 30, 0, 1, 0, 0, "c"},
                                   {7, 70, 0, 1, 0, 0, "d"},
                                   {12, 120, 0, 1, 0, 0, "e"}}}}}});
    int events = 0;
    armature->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string&, int, int) { ++events; });
    armature->getAnimation()->play("mixed");
    // Forty steps over a movement of 13 frames take the search through the indexes 9, 3, 7 and
    // past the loop point more than once.
    for (int i = 0; i < 40; ++i) {
        events = 0;
        armature->update(kStep);
        // The movement has five key frames, each with an event. More than five events in one
        // update would mean that the search went round the cycle more than once.
        EXPECT_LE(events, 5) << "update " << i;
        EXPECT_TRUE(std::isfinite(bodyX(armature)));
    }
}

TEST_F(ArmatureAnimationTest, NoEventRecordsWithoutListeners)
{
    Armature* armature = body({slide("walk", 11, 0, 10, true)});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    // Raised by the tweens and the loop phases but not kept.
    animation->frameEvent(armature->getBone("body"), "x", 0, 0);
    animation->movementEvent(armature, MovementEventType::Start, "walk");
    int calls = 0;
    // Installed only after the events above were raised. An update of 0 adds no time, so a call
    // counted here could come only from a record that had been kept.
    animation->setMovementEventCallFunc([&](Armature*, MovementEventType, const std::string&) { ++calls; });
    armature->update(0);
    EXPECT_EQ(calls, 0);
}

// The moment the data is replaced: while a frame event is delivered, while a movement event is
// delivered, or with no delivery under way.
enum class SwapAt
{
    FrameEvent,
    MovementEvent,
    BetweenUpdates,
};

struct DataSwapCase
{
    const char* name;
    SwapAt at;
    // The data manager keeps the old data, or lets it go just before the swap.
    bool managerKeepsOld;
};
KITE_PRINT_CASE_BY_NAME(DataSwapCase)

class ArmatureAnimationDataSwap : public ArmatureAnimationTest, public ::testing::WithParamInterface<DataSwapCase>
{
protected:
    // Enough for both movements, 11 and 10 frames long, to start over, so the comparison covers
    // looping and not just the first pass.
    static constexpr int kUpdates = 30;

    // The body's x after each of kUpdates updates of a movement played on a fresh armature.
    static std::vector<float> plainRun(const std::string& armatureName, const std::string& movement)
    {
        Armature* armature = Armature::create(armatureName);
        armature->retain();
        armature->getAnimation()->play(movement);
        std::vector<float> xs;
        for (int i = 0; i < kUpdates; ++i) {
            armature->update(kStep);
            xs.push_back(armature->getBone("body")->getTweenData()->x);
        }
        armature->release();
        return xs;
    }
};

// The armature's animation is given other data while it plays a movement of the old data, which
// may be held by nothing else then: the movement plays on as if nothing happened, and a movement
// of the new data then plays as it does on an armature made of that data. The bone the new
// movement leaves out keeps its old track.
TEST_P(ArmatureAnimationDataSwap, TheMovementPlayingKeepsItsDataAndTheNewDataPlays)
{
    const DataSwapCase& c = GetParam();
    ArmatureBuilder("hero")
        .bone({"body"})
        .bone({"arm"})
        .movement({"walk",
                   11,
                   2,
                   10,
                   true,
                   {{"body", {{0, 0}, {3, 30, 0, 1, 0, 0, "e3"}, {10, 100}}}, {"arm", {{0, 0}, {10, 50}}}}})
        .add();
    ArmatureBuilder("sidekick")
        .bone({"body"})
        .movement({"run", 10, 0, 10, true, {{"body", {{0, 500}, {9, 590}}}}})
        .add();
    // The reference runs are made while both sets of data are registered, since "hero" may be gone
    // from the manager later.
    const std::vector<float> walk = plainRun("hero", "walk");
    const std::vector<float> run = plainRun("sidekick", "run");

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    Armature* armature = Armature::create("hero");
    armature->retain();
    ArmatureAnimation* animation = armature->getAnimation();
    // Not retained here: the manager holds it under "sidekick" for the whole test, as swap removes
    // only "hero".
    AnimationData* other = manager->getAnimationData("sidekick");
    int swaps = 0;
    auto swap = [&] {
        // The event e3 comes round again with every loop, so the swap must be kept to its first
        // call.
        if (swaps > 0)
            return;
        ++swaps;
        // Done before the new data is set, so in these cases the manager has already dropped its
        // hold when the animation changes over.
        if (!c.managerKeepsOld)
            manager->removeAnimationData("hero");
        animation->setAnimationData(other);
    };
    animation->setFrameEventCallFunc([&](Bone*, const std::string& name, int, int) {
        if (c.at == SwapAt::FrameEvent && name == "e3")
            swap();
    });
    animation->setMovementEventCallFunc([&](Armature*, MovementEventType type, const std::string&) {
        if (c.at == SwapAt::MovementEvent && type == MovementEventType::Start)
            swap();
    });
    // Start is raised after the 2 updates of blend-in and e3 later still, so all three swap points
    // fall after the pool has been cleared.
    animation->play("walk");
    // Nothing but the armature and, when asked, the data manager holds the data now.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<float> xs;
    for (int i = 0; i < kUpdates; ++i) {
        if (c.at == SwapAt::BetweenUpdates && i == 4)
            swap();
        armature->update(kStep);
        xs.push_back(bodyX(armature));
    }
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(animation->getAnimationData(), other);
    // Floats are compared exactly: both runs take the same steps from the same start, so the swap
    // must not change even the last bit.
    EXPECT_EQ(xs, walk);
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");

    // "run" has no blend-in, so the pose left by "walk" does not enter its values and they can
    // equal those of a fresh armature.
    animation->play("run");
    EXPECT_EQ(animation->getCurrentMovementID(), "run");
    xs.clear();
    for (int i = 0; i < kUpdates; ++i) {
        armature->update(kStep);
        xs.push_back(bodyX(armature));
    }
    EXPECT_EQ(xs, run);
    // "run" has no track for this bone. Reading the name also requires the old track to be alive,
    // even where the manager has let its data go.
    MovementBoneData* armTrack = armature->getBone("arm")->getTween()->getMovementBoneData();
    ASSERT_NE(armTrack, nullptr);
    EXPECT_EQ(armTrack->name, "arm");
    armature->release();
}

// Combines each of the three swap moments with both states of the old data.
INSTANTIATE_TEST_SUITE_P(Swaps, ArmatureAnimationDataSwap,
                         ::testing::Values(DataSwapCase{"FromAFrameEventOldDataFreed", SwapAt::FrameEvent, false},
                                           DataSwapCase{"FromAFrameEventOldDataKept", SwapAt::FrameEvent, true},
                                           DataSwapCase{"FromAMovementEventOldDataFreed", SwapAt::MovementEvent, false},
                                           DataSwapCase{"FromAMovementEventOldDataKept", SwapAt::MovementEvent, true},
                                           DataSwapCase{"BetweenUpdatesOldDataFreed", SwapAt::BetweenUpdates, false},
                                           DataSwapCase{"BetweenUpdatesOldDataKept", SwapAt::BetweenUpdates, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
