/*
 * Plays timelines by hand and checks which key frames are entered, which events are heard and
 * where the playhead comes to rest. The fixture makes a root node and an action that is not yet
 * started; a test attaches tracks and callbacks, then calls runAction so that the action has a
 * target, then picks a range and moves the playhead with step or the action manager's update.
 * Probe frames write to a list and event frames report through the action's callback, so the
 * assertions read what was recorded rather than the inside of the timeline. The last test leaves
 * playback and checks which nodes a timeline node accepts as its root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Refusal.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineNode.h"
#include "editor/timeline/EventFrame.h"
#include "editor/timeline/PositionFrame.h"
#include "editor/timeline/Timeline.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace studio::timeline;
using kite::Node;
using kite::Vec2;

namespace {

// The time of one timeline frame at speed 1: the tests rely on one step of this length moving the
// playhead by one frame.
constexpr float kDt = 1.0f / 60.0f;

// Records each entering: (its own index, the index it was entered with).
using Entries = std::vector<std::pair<int, int>>;

// A frame that changes nothing on the node and only logs its entering, so a test can tell which
// key frames were entered, in what order and with which index.
class ProbeFrame : public Frame
{
public:
    // The entries list is borrowed, not owned: it has to outlive every step that can enter the
    // frame. whenPassed sets the base class flag that decides whether the frame is entered when a
    // step jumps over it.
    static ProbeFrame* create(unsigned int index, Entries* entries, bool whenPassed)
    {
        auto* frame = new ProbeFrame();
        frame->setFrameIndex(index);
        frame->_entries = entries;
        frame->_enterWhenPassed = whenPassed;
        // Hands the reference from new to the autorelease pool, so a frame lives on only while
        // something such as a timeline retains it.
        frame->autorelease();
        return frame;
    }
    void onEnter(Frame*, int currentFrameIndex) override
    {
        // Both numbers are kept because they can differ: a frame at 0 entered while the playhead
        // stands at 5 logs {0, 5}.
        _entries->push_back({static_cast<int>(_frameIndex), currentFrameIndex});
    }
    // The clone logs to the same list as its source.
    Frame* clone() override { return create(_frameIndex, _entries, _enterWhenPassed); }

private:
    Entries* _entries = nullptr;
};

// Owns the root node of the current test. A test that calls makeRunning repeatedly must release
// root and set it to null after each round, because TearDown releases just the one that root
// points to at the end.
class ActionTimelineTest : public kite::test::SceneGraphTest
{
protected:
    // A root node carrying action tag 1, running a fresh timeline of the given duration.
    ActionTimeline* makeRunning(int duration)
    {
        // The extra retain keeps the node alive whatever the autorelease pool does; it is paired
        // with the release in TearDown or at the end of a loop round.
        root = Node::create();
        root->retain();
        auto* data = studio::ObjectExtensionData::create();
        // The same tag that track() gives its timelines. The tag is what ties a track to this
        // node, so the two have to change together.
        data->setActionTag(1);
        root->setUserObject(data);
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(duration);
        // Returned before runAction, so the caller can still add tracks and callbacks, or leave
        // the action without a target on purpose.
        return action;
    }
    void TearDown() override
    {
        // The action manager holds the targets of running actions: let them go before the engine does.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        // Null when the test made no root or has already released it in its own loop.
        if (root)
            root->release();
        SceneGraphTest::TearDown();
    }
    // Frames are added in the order given, so callers list them by ascending index. An empty list
    // gives a tagged track to fill later.
    Timeline* track(std::initializer_list<Frame*> frames)
    {
        Timeline* t = Timeline::create();
        t->setActionTag(1);
        for (Frame* f : frames)
            t->addFrame(f);
        return t;
    }

    Node* root = nullptr;
};

TEST_F(ActionTimelineTest, AdvancesOneFramePerStep)
{
    ActionTimeline* action = makeRunning(200);
    Entries entries;
    action->addTimeline(track({ProbeFrame::create(0, &entries, false)}));
    root->runAction(action);
    // Comes after runAction, since going to a frame has no effect on an action without a target.
    action->gotoFrameAndPlay(0, 200, false);
    // 150 steps stay well inside the 200 frames, so the end of the range plays no part here.
    for (int i = 1; i <= 150; ++i) {
        action->step(kDt);
        // One frame of slack, because the sum of many float steps of 1/60 can fall just below a
        // whole frame.
        ASSERT_NEAR(action->getCurrentFrame(), i, 1) << "step " << i;
    }
    EXPECT_GE(action->getCurrentFrame(), 149);
    EXPECT_FALSE(action->isDone());
}

// The end of a range that does not loop lands on the end frame itself: its key frame is entered
// and an event there fires once, whatever the end.
TEST_F(ActionTimelineTest, NonLoopingRangeEndsOnItsLastFrame)
{
    // Many ends are tried because rounding differs with the length: the summed time may fall just
    // short of one end and just past another, and both must land on the end frame.
    for (int end = 1; end <= 300; ++end) {
        SCOPED_TRACE(end);
        ActionTimeline* action = makeRunning(end);
        auto* first = PositionFrame::create();
        auto* last = PositionFrame::create();
        last->setFrameIndex(static_cast<unsigned int>(end));
        // The track moves x from 0 to the end value, so x tells which frame was applied last. With
        // end 7, stopping one frame early would leave x near 6 instead of 7.
        last->setPosition(Vec2(static_cast<float>(end), 0));
        auto* event = EventFrame::create();
        event->setFrameIndex(static_cast<unsigned int>(end));
        event->setEvent("end");
        action->addTimeline(track({first, last}));
        // The first event frame keeps its default index and gives the track a key before the end.
        // It reports to the same callback, which is why the counter below compares the frame with
        // event.
        action->addTimeline(track({EventFrame::create(), event}));
        int lastFrameCalls = 0;
        int events = 0;
        action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
        action->setFrameEventCallFunc([&](Frame* f) { events += f == event; });
        root->runAction(action);
        action->gotoFrameAndPlay(0, end, false);
        // The 20 steps beyond the end show that a finished range stays finished: a second end
        // report or a repeated event would raise the counts above 1.
        for (int i = 0; i < end + 20; ++i)
            action->step(kDt);
        EXPECT_FALSE(action->isPlaying());
        EXPECT_EQ(lastFrameCalls, 1);
        EXPECT_EQ(action->getCurrentFrame(), end);
        EXPECT_FLOAT_EQ(root->getPositionX(), static_cast<float>(end));
        EXPECT_EQ(events, 1);
        // Clears this round before the next makeRunning overwrites root; without the null,
        // TearDown would release the last node a second time.
        root->stopAllActions();
        root->release();
        root = nullptr;
    }
}

TEST_F(ActionTimelineTest, LoopingRangeRestartsAtItsStart)
{
    ActionTimeline* action = makeRunning(40);
    Entries entries;
    action->addTimeline(track({ProbeFrame::create(0, &entries, false)}));
    int laps = 0;
    action->setLastFrameCallFunc([&] { ++laps; });
    root->runAction(action);
    // The range lies strictly inside the 40 frames, so a restart at 0 or a run on to 40 would be
    // caught by the bounds below.
    action->gotoFrameAndPlay(10, 20, true);
    int restarts = 0;
    // A lap is ten frames, so 35 steps make three laps and part of a fourth.
    for (int i = 0; i < 35; ++i) {
        const int before = action->getCurrentFrame();
        action->step(kDt);
        EXPECT_GE(action->getCurrentFrame(), 10);
        // The end frame is exclusive while looping: the step that would show 20 shows 10 instead.
        EXPECT_LT(action->getCurrentFrame(), 20);
        restarts += action->getCurrentFrame() < before;
    }
    EXPECT_TRUE(action->isPlaying());
    EXPECT_GE(laps, 3);
    // A restart is seen as the frame number going down. Equal counts mean that the callback comes
    // once per wrap, neither skipped nor doubled.
    EXPECT_EQ(restarts, laps);
}

// Event frames at the end of a range, each track's frame indices ascending.
struct PassCase
{
    const char* name;
    int duration;
    int start;
    int end;
    std::vector<std::vector<unsigned int>> tracks;
};

// The events sit where a wrap could lose or repeat them: on the start, on the last frames and on
// the end itself. The last case adds 0 and 25, outside its range of 10-20, which must stay silent.
const PassCase kPassCases[] = {
    {"36 frames, events at 0 and 35", 36, 0, 36, {{0, 35}}},
    {"0-37, an event at 36", 37, 0, 37, {{36}}},
    // Just under the time of frame 38 the frame already counts 38: steps of 1/60 land there.
    {"0-38, events at 36, 37 and the end", 38, 0, 38, {{36, 37, 38}}},
    {"10-20 of 30, a lone event at the start, the last three frames, the end",
     30,
     10,
     20,
     {{10, 25}, {0, 17, 18, 19, 20}}},
};

// In a loop every event frame before the end is heard once per pass, whatever the step: the step
// that wraps plays the frames it passes over first. The end frame is the next pass's start and is
// not heard; a range that does not loop ends on it and hears it once.
TEST_F(ActionTimelineTest, EveryEventBeforeTheEndIsHeardOncePerPass)
{
    // Speed and step multiply into the stride: 1.0 with 0.01 s moves 0.6 frames, so some steps
    // stay on the same frame, while 2.5 with 1/30 s moves 5 frames and jumps over several events
    // at once.
    const float speeds[] = {1.0f, 1.3f, 2.5f};
    const float steps[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.01f};
    for (const PassCase& c : kPassCases)
        for (float speed : speeds)
            for (float dt : steps)
                for (bool loop : {true, false}) {
                    SCOPED_TRACE(std::string(c.name) + ", speed " + std::to_string(speed) + ", dt " +
                                 std::to_string(dt) + (loop ? ", looping" : ", once"));
                    ActionTimeline* action = makeRunning(c.duration);
                    action->setTimeSpeed(speed);
                    std::vector<std::pair<Frame*, int>> events;
                    for (const auto& indices : c.tracks) {
                        // The track starts empty so that each event frame can also be kept in
                        // events with its index, for the counts to be checked by frame.
                        Timeline* t = track({});
                        for (unsigned int index : indices) {
                            auto* event = EventFrame::create();
                            event->setFrameIndex(index);
                            t->addFrame(event);
                            events.push_back({event, static_cast<int>(index)});
                        }
                        action->addTimeline(t);
                    }
                    std::map<Frame*, int> heard;
                    action->setFrameEventCallFunc([&](Frame* f) { ++heard[f]; });
                    int passes = 0;
                    action->setLastFrameCallFunc([&] {
                        ++passes;
                        for (const auto& [event, index] : events) {
                            // The end frame is left out even for a range that plays once: the end
                            // callback runs before the event on the end frame is heard. In 0-38
                            // the event at 38 still counts 0 here and reaches 1 only afterwards.
                            const bool inPass = c.start <= index && index < c.end;
                            EXPECT_EQ(heard[event], inPass ? passes : 0)
                                << "event at " << index << " when pass " << passes << " ends";
                        }
                    });
                    root->runAction(action);
                    action->gotoFrameAndPlay(c.start, c.end, loop);
                    // 1000 is only a guard against a play that does not end. The slowest case, 38
                    // frames at 0.6 frames a step, takes about 64 steps a pass, so three passes
                    // fit easily.
                    for (int i = 0; i < 1000 && passes < 3 && action->isPlaying(); ++i) {
                        const int before = passes;
                        action->step(dt);
                        if (passes != before && loop) {
                            // The longest stride is 5 frames and the shortest range 10, so one
                            // step can finish one pass at most.
                            EXPECT_EQ(passes, before + 1);
                            // The part of the step beyond the end is dropped, not carried into the
                            // new pass, so the playhead stands exactly on the start.
                            EXPECT_EQ(action->getCurrentFrame(), c.start) << "the restart";
                        }
                    }
                    if (loop) {
                        EXPECT_EQ(passes, 3);
                        EXPECT_TRUE(action->isPlaying());
                        // The fourth pass has begun: its start frame is heard.
                        for (const auto& [event, index] : events) {
                            // For 10-20 after three passes: the event at 10 has been heard 4
                            // times, those at 17, 18 and 19 three times, and those at 0, 20 and 25
                            // not at all.
                            const int due = index == c.start ? 4 : c.start < index && index < c.end ? 3 : 0;
                            EXPECT_EQ(heard[event], due) << "event at " << index;
                        }
                    } else {
                        // The step that reaches the end also stops the play, so the loop above
                        // leaves after a single pass.
                        EXPECT_EQ(passes, 1);
                        EXPECT_FALSE(action->isPlaying());
                        EXPECT_EQ(action->getCurrentFrame(), c.end);
                        for (const auto& [event, index] : events)
                            EXPECT_EQ(heard[event], c.start <= index && index <= c.end ? 1 : 0) << "event at " << index;
                    }
                    root->stopAllActions();
                    root->release();
                    root = nullptr;
                }
}

// An event that the wrapping step plays may take the play elsewhere: that stands, as when a
// shorter step plays it before the end, and the old range neither reports its end nor restarts.
TEST_F(ActionTimelineTest, AnEventPlayedByTheWrapKeepsWhatItDid)
{
    // Unscoped, so that a value converts to int for the trace text.
    enum What
    {
        Pause,
        PlayAnotherRange,
        Stop
    };
    for (What what : {Pause, PlayAnotherRange, Stop})
        for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f}) {
            SCOPED_TRACE(std::to_string(what) + ", dt " + std::to_string(dt));
            ActionTimeline* action = makeRunning(36);
            auto* last = EventFrame::create();
            last->setFrameIndex(35);
            action->addTimeline(track({EventFrame::create(), last}));
            int events = 0;
            action->setFrameEventCallFunc([&](Frame* f) {
                if (f != last)
                    return;
                ++events;
                if (what == Pause)
                    action->pause();
                else if (what == PlayAnotherRange)
                    action->gotoFrameAndPlay(3, 30, false);
                else
                    root->stopAllActions();
            });
            int lastFrameCalls = 0;
            action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
            // Stopping the actions drops the manager's hold from inside the callback. This
            // reference keeps the action alive through the rest of the step and the checks, until
            // the release below.
            action->retain();
            root->runAction(action);
            action->gotoFrameAndPlay(0, true);
            // Stops right after the step that plays the event, so the checks see the state which
            // that same step left behind.
            for (int i = 0; i < 40 && events == 0; ++i)
                action->step(dt);
            EXPECT_EQ(events, 1);
            EXPECT_EQ(lastFrameCalls, 0);
            if (what == Pause) {
                EXPECT_FALSE(action->isPlaying());
                // The playhead stays on the event's frame even when the step was long enough to
                // reach 36.
                EXPECT_EQ(action->getCurrentFrame(), 35);
            } else if (what == PlayAnotherRange) {
                EXPECT_TRUE(action->isPlaying());
                EXPECT_EQ(action->getStartFrame(), 3);
                EXPECT_EQ(action->getEndFrame(), 30);
                // The new range starts exactly at 3: what was left of the old step is not added to
                // it.
                EXPECT_EQ(action->getCurrentFrame(), 3);
            } else {
                EXPECT_EQ(root->getNumberOfRunningActions(), 0);
            }
            action->release();
            root->stopAllActions();
            root->release();
            root = nullptr;
        }
}

TEST_F(ActionTimelineTest, SteppingEntersPassedEventFramesInOrder)
{
    ActionTimeline* action = makeRunning(40);
    Entries entries;
    // All four are entered when passed, so a jump across several of them leaves an entry for each.
    Timeline* t = track({ProbeFrame::create(0, &entries, true), ProbeFrame::create(10, &entries, true),
                         ProbeFrame::create(20, &entries, true), ProbeFrame::create(30, &entries, true)});
    action->addTimeline(t);
    action->stepToFrame(5);
    EXPECT_EQ(entries, (Entries{{0, 5}}));
    entries.clear();
    action->stepToFrame(25);
    // Going from 5 to 25 passes 10, which is entered with its own index, and lands in the stretch
    // that begins at 20, which is entered with the playhead's index 25. Frame 0 is not entered
    // again and 30 is not reached.
    EXPECT_EQ(entries, (Entries{{10, 10}, {20, 25}}));
}

TEST_F(ActionTimelineTest, GotoFrameNeedsATargetStepDoesNot)
{
    ActionTimeline* action = makeRunning(40);
    Entries entries;
    action->addTimeline(track({ProbeFrame::create(0, &entries, false), ProbeFrame::create(10, &entries, false)}));
    // The action was not run on root, so it has no target and this enters nothing.
    action->gotoFrame(12);
    EXPECT_TRUE(entries.empty());
    // Stepping works without a target. Frame 0 gets no entry, because it was made not to be
    // entered when passed.
    action->stepToFrame(12);
    EXPECT_EQ(entries, (Entries{{10, 10}})); // past the last key frame: entered at its own index
}

TEST_F(ActionTimelineTest, DuplicatesAndUnknownNames)
{
    ActionTimeline* action = makeRunning(40);
    Timeline* t = track({PositionFrame::create()});
    action->addTimeline(t);
    // Adding a track that is already there changes nothing, so it is not stepped twice.
    action->addTimeline(t);
    EXPECT_EQ(action->getTimelines().size(), 1u);
    EXPECT_EQ(t->getActionTimeline(), action);

    action->addAnimationInfo({"walk", 1, 5});
    // The first range added under a name wins; the second is ignored.
    action->addAnimationInfo({"walk", 7, 9});
    EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 1);
    const AnimationInfo unknown = action->getAnimationInfo("nothing");
    EXPECT_TRUE(unknown.name.empty());
    EXPECT_EQ(unknown.startIndex, 0);
    EXPECT_EQ(unknown.endIndex, 0);
    // An unknown name leaves the action as it was, here not playing.
    action->play("nothing", true);
    EXPECT_FALSE(action->isPlaying());

    action->removeTimeline(t);
    EXPECT_TRUE(action->getTimelines().empty());
    // Removal also clears the track's link back to the action.
    EXPECT_EQ(t->getActionTimeline(), nullptr);
}

TEST_F(ActionTimelineTest, ClonesTracksAndRangesNotCallbacks)
{
    ActionTimeline* action = makeRunning(40);
    action->setTimeSpeed(2.0f);
    auto* frame = PositionFrame::create();
    frame->setPosition(Vec2(3, 4));
    action->addTimeline(track({frame}));
    action->addAnimationInfo({"walk", 1, 5});
    int calls = 0;
    action->setLastFrameCallFunc([&] { ++calls; });

    ActionTimeline* copy = action->clone();
    ASSERT_EQ(copy->getTimelines().size(), 1u);
    Timeline* copied = copy->getTimelines().at(0);
    EXPECT_NE(copied, action->getTimelines().at(0));
    EXPECT_EQ(copied->getActionTag(), 1);
    // The frames are copied along with the track, values included.
    EXPECT_FLOAT_EQ(static_cast<PositionFrame*>(copied->getFrames().at(0))->getPosition().y, 4);
    EXPECT_EQ(copy->getDuration(), 40);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2.0f);
    EXPECT_TRUE(copy->IsAnimationInfoExists("walk"));

    // Only the copy runs on root; the original stays unstarted, so any movement of the node comes
    // from the copy.
    root->runAction(copy);
    copy->gotoFrameAndPlay(0, 1, false);
    // One second at speed 2 is 120 frames, far past the end at 1, so this single step finishes the
    // range. The original's counter staying at 0 shows that the copy has no end callback.
    copy->step(1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(root->getPositionX(), 3); // bound through the root's action tag
}

// The ways in which the listener can end the play from inside the event callback.
enum class EndBy
{
    Stop,
    TakeOff,
    Pause,
};

struct EventEndCase
{
    const char* name;
    EndBy by;
    // How many frames one manager update moves the playhead; it decides which other events share a
    // step with a5.
    int framesPerStep;
};
KITE_PRINT_CASE_BY_NAME(EventEndCase)

class ActionTimelineEventEnd : public ActionTimelineTest, public ::testing::WithParamInterface<EventEndCase>
{
};

// A looping timeline, held by nothing but its node's action manager, has event frames on two
// tracks; the listener of a5 stops it, takes it off its node or pauses it. Nothing is heard after
// a5 in that step, whatever the step passes over, on its own track or the next. A paused one,
// resumed, hears the rest of the pass once.
TEST_P(ActionTimelineEventEnd, NothingIsHeardAfterTheEventThatEndedThePlay)
{
    const EventEndCase& c = GetParam();
    ActionTimeline* action = makeRunning(20);
    auto events = [&](std::initializer_list<unsigned int> indices, const char* name) {
        Timeline* t = track({});
        for (unsigned int index : indices) {
            auto* event = EventFrame::create();
            event->setFrameIndex(index);
            // The name is the track's letter and the index, such as a5, so the log shows both at
            // once.
            event->setEvent(name + std::to_string(index));
            t->addFrame(event);
        }
        action->addTimeline(t);
    };
    // Moving four frames at a time, the step from 4 to 8 covers a5, a6 and b8; moving five, the
    // first step covers a5 and b3. Either way other events are due in the step that a5 ends.
    events({0, 5, 6, 10}, "a");
    events({3, 8}, "b");
    kite::ActionManager* manager = kite::Director::getInstance()->getActionManager();
    std::vector<std::string> heard;
    action->setFrameEventCallFunc([&](Frame* f) {
        const std::string& name = static_cast<EventFrame*>(f)->getEvent();
        heard.push_back(name);
        if (name != "a5")
            return;
        if (c.by == EndBy::Stop)
            root->stopAllActions();
        else if (c.by == EndBy::TakeOff)
            manager->removeAllActionsFromTarget(root);
        else
            action->pause();
    });
    std::map<std::string, int> inPass;
    action->setLastFrameCallFunc([&] {
        // Copies the counts at the end of the first pass only; events of later passes would
        // otherwise blur the check for exactly one hearing each.
        if (inPass.empty())
            for (const std::string& name : heard)
                ++inPass[name];
    });
    root->runAction(action);
    // The root is on no running scene: its actions start paused.
    manager->resumeTarget(root);
    action->gotoFrameAndPlay(0, 20, true);
    // Just over the frames per step, so that float rounding cannot land a step a frame short.
    const float dt = (static_cast<float>(c.framesPerStep) + 0.01f) * kDt;
    auto heardA5 = [&] { return std::find(heard.begin(), heard.end(), "a5") != heard.end(); };
    for (int i = 0; i < 20 && !heardA5(); ++i)
        manager->update(dt);
    ASSERT_TRUE(heardA5());
    EXPECT_EQ(heard.back(), "a5") << "heard after a5 in its step";
    const size_t ended = heard.size();
    // Further updates must stay silent as well, which shows that the end outlasts the step in
    // which it happened.
    for (int i = 0; i < 5; ++i)
        manager->update(dt);
    EXPECT_EQ(heard.size(), ended) << "heard after the end: " << heard.back();
    if (c.by != EndBy::Pause) {
        EXPECT_EQ(root->getNumberOfRunningActions(), 0);
        // Stopping or taking off drops the manager's hold, so the action may be gone by now; these
        // cases return before anything below reads it.
        return;
    }
    EXPECT_FALSE(action->isPlaying());
    action->resume();
    // About 15 frames are left after a5, so 40 updates reach the end of the pass even at one frame
    // each.
    for (int i = 0; i < 40 && inPass.empty(); ++i)
        manager->update(dt);
    // Events that a5 cut off in its step are made up for after the resume, and those heard before
    // it, a5 included, are not repeated.
    EXPECT_EQ(inPass, (std::map<std::string, int>{{"a0", 1}, {"a5", 1}, {"a6", 1}, {"a10", 1}, {"b3", 1}, {"b8", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Ends, ActionTimelineEventEnd,
                         ::testing::Values(EventEndCase{"StopAtOneFramePerStep", EndBy::Stop, 1},
                                           EventEndCase{"StopAtFourFramesPerStep", EndBy::Stop, 4},
                                           EventEndCase{"StopAtFiveFramesPerStep", EndBy::Stop, 5},
                                           EventEndCase{"TakeOffAtOneFramePerStep", EndBy::TakeOff, 1},
                                           EventEndCase{"TakeOffAtFourFramesPerStep", EndBy::TakeOff, 4},
                                           EventEndCase{"TakeOffAtFiveFramesPerStep", EndBy::TakeOff, 5},
                                           EventEndCase{"PauseAtOneFramePerStep", EndBy::Pause, 1},
                                           EventEndCase{"PauseAtFourFramesPerStep", EndBy::Pause, 4},
                                           EventEndCase{"PauseAtFiveFramesPerStep", EndBy::Pause, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the node passed to setRoot stands when it is given; only ChildThatLeaves is a child of the
// timeline node and so is accepted.
enum class GivenRoot
{
    NoParent,
    OtherParent,
    Itself,
    ChildThatLeaves,
};

struct RootCase
{
    const char* name;
    GivenRoot given;
};
KITE_PRINT_CASE_BY_NAME(RootCase)

class ActionTimelineNodeRoot : public kite::test::SceneGraphTest, public ::testing::WithParamInterface<RootCase>
{
};

// A timeline node's root is its child or nothing: another node is refused with the reason and the
// root it had stays; a child given as the root is forgotten when it leaves. Once the node given has
// gone, the root given back is read: a freed one would be a read after free.
TEST_P(ActionTimelineNodeRoot, GivesBackALiveRootOrNothing)
{
    const RootCase& c = GetParam();
    Node* root = Node::create();
    auto* holder = ActionTimelineNode::create(root, ActionTimeline::create());
    // This retain and the one on other let both nodes outlive the clearing of the pool below; root
    // is kept by being the holder's child.
    holder->retain();
    Node* other = Node::create();
    other->retain();
    Node* given = c.given == GivenRoot::Itself ? holder : Node::create();
    if (c.given == GivenRoot::OtherParent)
        other->addChild(given);
    else if (c.given == GivenRoot::ChildThatLeaves)
        holder->addChild(given);
    const bool child = c.given == GivenRoot::ChildThatLeaves;

    // Set up just before setRoot, so the text taken below belongs to that call; it is empty when
    // nothing was refused.
    kite::RefusalWatch watch;
    holder->setRoot(given);
    EXPECT_EQ(watch.take(), child ? "" : "the root must be a child of this timeline node; add it with addChild first");
    EXPECT_EQ(holder->getRoot(), child ? given : root);

    // The timeline node itself was put under no parent, so there is nothing to take it out of.
    if (c.given != GivenRoot::Itself)
        given->removeFromParent();
    // Drops the references that create left in the pool. A given node that has just lost its
    // parent has no other owner and is freed here, before getRoot is asked again.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    Node* after = holder->getRoot();
    if (after) {
        EXPECT_EQ(after->getParent(), holder);
    }
    // When the accepted child leaves, the root becomes null; the node that was root before it is
    // not put back.
    EXPECT_EQ(after, child ? nullptr : root);
    other->release();
    holder->release();
}

INSTANTIATE_TEST_SUITE_P(Roots, ActionTimelineNodeRoot,
                         ::testing::Values(RootCase{"ANodeOfNoParent", GivenRoot::NoParent},
                                           RootCase{"ANodeUnderAnotherParent", GivenRoot::OtherParent},
                                           RootCase{"TheTimelineNodeItself", GivenRoot::Itself},
                                           RootCase{"AChildThatLeaves", GivenRoot::ChildThatLeaves}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
