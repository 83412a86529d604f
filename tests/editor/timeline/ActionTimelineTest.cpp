#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/EventFrame.h"
#include "editor/timeline/PositionFrame.h"
#include "editor/timeline/Timeline.h"
#include "support/SceneGraphProbes.h"

using namespace studio::timeline;
using kite::Node;
using kite::Vec2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Records each entering: (its own index, the index it was entered with).
using Entries = std::vector<std::pair<int, int>>;

class ProbeFrame : public Frame
{
public:
    static ProbeFrame* create(unsigned int index, Entries* entries, bool whenPassed)
    {
        auto* frame = new ProbeFrame();
        frame->setFrameIndex(index);
        frame->_entries = entries;
        frame->_enterWhenPassed = whenPassed;
        frame->autorelease();
        return frame;
    }
    void onEnter(Frame*, int currentFrameIndex) override
    {
        _entries->push_back({static_cast<int>(_frameIndex), currentFrameIndex});
    }
    Frame* clone() override { return create(_frameIndex, _entries, _enterWhenPassed); }

private:
    Entries* _entries = nullptr;
};

class ActionTimelineTest : public kite::test::SceneGraphTest
{
protected:
    // A root node carrying action tag 1, running a fresh timeline of the given duration.
    ActionTimeline* makeRunning(int duration)
    {
        root = Node::create();
        root->retain();
        auto* data = studio::ObjectExtensionData::create();
        data->setActionTag(1);
        root->setUserObject(data);
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(duration);
        return action;
    }
    void TearDown() override
    {
        // The action manager holds the targets of running actions: let them go before the engine does.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        if (root)
            root->release();
        SceneGraphTest::TearDown();
    }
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
    action->gotoFrameAndPlay(0, 200, false);
    for (int i = 1; i <= 150; ++i) {
        action->step(kDt);
        ASSERT_NEAR(action->getCurrentFrame(), i, 1) << "step " << i;
    }
    EXPECT_GE(action->getCurrentFrame(), 149);
    EXPECT_FALSE(action->isDone());
}

// The end of a range that does not loop lands on the end frame itself: its key frame is entered
// and an event there fires once, whatever the end.
TEST_F(ActionTimelineTest, NonLoopingRangeEndsOnItsLastFrame)
{
    for (int end = 1; end <= 300; ++end) {
        SCOPED_TRACE(end);
        ActionTimeline* action = makeRunning(end);
        auto* first = PositionFrame::create();
        auto* last = PositionFrame::create();
        last->setFrameIndex(static_cast<unsigned int>(end));
        last->setPosition(Vec2(static_cast<float>(end), 0));
        auto* event = EventFrame::create();
        event->setFrameIndex(static_cast<unsigned int>(end));
        event->setEvent("end");
        action->addTimeline(track({first, last}));
        action->addTimeline(track({EventFrame::create(), event}));
        int lastFrameCalls = 0;
        int events = 0;
        action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
        action->setFrameEventCallFunc([&](Frame* f) { events += f == event; });
        root->runAction(action);
        action->gotoFrameAndPlay(0, end, false);
        for (int i = 0; i < end + 20; ++i)
            action->step(kDt);
        EXPECT_FALSE(action->isPlaying());
        EXPECT_EQ(lastFrameCalls, 1);
        EXPECT_EQ(action->getCurrentFrame(), end);
        EXPECT_FLOAT_EQ(root->getPositionX(), static_cast<float>(end));
        EXPECT_EQ(events, 1);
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
    action->gotoFrameAndPlay(10, 20, true);
    int restarts = 0;
    for (int i = 0; i < 35; ++i) {
        const int before = action->getCurrentFrame();
        action->step(kDt);
        EXPECT_GE(action->getCurrentFrame(), 10);
        EXPECT_LT(action->getCurrentFrame(), 20);
        restarts += action->getCurrentFrame() < before;
    }
    EXPECT_TRUE(action->isPlaying());
    EXPECT_GE(laps, 3);
    EXPECT_EQ(restarts, laps);
}

TEST_F(ActionTimelineTest, SteppingEntersPassedEventFramesInOrder)
{
    ActionTimeline* action = makeRunning(40);
    Entries entries;
    Timeline* t = track({ProbeFrame::create(0, &entries, true), ProbeFrame::create(10, &entries, true),
                         ProbeFrame::create(20, &entries, true), ProbeFrame::create(30, &entries, true)});
    action->addTimeline(t);
    action->stepToFrame(5);
    EXPECT_EQ(entries, (Entries{{0, 5}}));
    entries.clear();
    action->stepToFrame(25);
    EXPECT_EQ(entries, (Entries{{10, 10}, {20, 25}}));
}

TEST_F(ActionTimelineTest, GotoFrameNeedsATargetStepDoesNot)
{
    ActionTimeline* action = makeRunning(40);
    Entries entries;
    action->addTimeline(track({ProbeFrame::create(0, &entries, false), ProbeFrame::create(10, &entries, false)}));
    action->gotoFrame(12);
    EXPECT_TRUE(entries.empty());
    action->stepToFrame(12);
    EXPECT_EQ(entries, (Entries{{10, 10}})); // past the last key frame: entered at its own index
}

TEST_F(ActionTimelineTest, DuplicatesAndUnknownNames)
{
    ActionTimeline* action = makeRunning(40);
    Timeline* t = track({PositionFrame::create()});
    action->addTimeline(t);
    action->addTimeline(t);
    EXPECT_EQ(action->getTimelines().size(), 1u);
    EXPECT_EQ(t->getActionTimeline(), action);

    action->addAnimationInfo({"walk", 1, 5});
    action->addAnimationInfo({"walk", 7, 9});
    EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 1);
    const AnimationInfo unknown = action->getAnimationInfo("nothing");
    EXPECT_TRUE(unknown.name.empty());
    EXPECT_EQ(unknown.startIndex, 0);
    EXPECT_EQ(unknown.endIndex, 0);
    action->play("nothing", true);
    EXPECT_FALSE(action->isPlaying());

    action->removeTimeline(t);
    EXPECT_TRUE(action->getTimelines().empty());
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
    EXPECT_FLOAT_EQ(static_cast<PositionFrame*>(copied->getFrames().at(0))->getPosition().y, 4);
    EXPECT_EQ(copy->getDuration(), 40);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2.0f);
    EXPECT_TRUE(copy->IsAnimationInfoExists("walk"));

    root->runAction(copy);
    copy->gotoFrameAndPlay(0, 1, false);
    copy->step(1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(root->getPositionX(), 3); // bound through the root's action tag
}

} // namespace
