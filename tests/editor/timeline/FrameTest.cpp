/*
 * Checks single frame kinds: the values they apply between two keys, what their clones keep, and
 * when inner-action and event frames act. The value tests need no timeline, since a helper binds
 * two frames to a node, enters the first towards the second and applies a percent. The
 * inner-action and event tests do build timelines and run them on nodes, because those frames act
 * through the timeline they belong to. They move the playhead by going to a frame or by calling
 * onEnter directly, so no time passes in them.
 */
#include <gtest/gtest.h>

#include <exception>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/AlphaFrame.h"
#include "editor/timeline/ColorFrame.h"
#include "editor/timeline/EventFrame.h"
#include "editor/timeline/InnerActionFrame.h"
#include "editor/timeline/PositionFrame.h"
#include "editor/timeline/Timeline.h"
#include "support/SceneGraphProbes.h"

using namespace studio::timeline;
using kite::Node;
using kite::Vec2;

namespace {

// Nodes made in these tests are not retained by the fixture; they rely on the autorelease pool,
// their parents or the action manager.
class FrameTest : public kite::test::SceneGraphTest
{
protected:
    // The action manager holds the targets of running actions: let them go before the engine does.
    void TearDown() override
    {
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        SceneGraphTest::TearDown();
    }
};

// Enters `from` towards `to` on a fresh node, applies the percent, returns the node.
template <typename F> Node* enterAndApply(F* from, F* to, float percent)
{
    Node* node = Node::create();
    // Both frames need the node before onEnter, and onEnter has to come before apply: entering
    // fixes the start value and the change towards the next frame, and apply scales that change by
    // the percent.
    from->setNode(node);
    to->setNode(node);
    from->onEnter(to, 0);
    from->apply(percent);
    return node;
}

TEST_F(FrameTest, AppliesTweenedValuesPerKind)
{
    {
        auto* a = PositionFrame::create();
        auto* b = PositionFrame::create();
        b->setPosition(Vec2(10, 20));
        Node* node = enterAndApply(a, b, 0.5f);
        EXPECT_FLOAT_EQ(node->getPosition().x, 5);
        EXPECT_FLOAT_EQ(node->getPosition().y, 10);
    }
    {
        auto* a = AlphaFrame::create();
        auto* b = AlphaFrame::create();
        b->setAlpha(0);
        // The first frame keeps its default alpha; halfway from 255 to 0 is 127.5, truncated to
        // 127.
        EXPECT_EQ(enterAndApply(a, b, 0.5f)->getOpacity(), 127);
    }
    {
        auto* a = ColorFrame::create();
        auto* b = ColorFrame::create();
        // Blue falls while red and green rise, so rounding is checked both ways. Truncating the
        // change instead of the result would give blue 255 - 127 = 128.
        a->setColor(kite::Color3B(0, 0, 255));
        b->setColor(kite::Color3B(255, 255, 0));
        const kite::Color3B c = enterAndApply(a, b, 0.5f)->getColor();
        EXPECT_EQ(c.r, 127); // 127.5 truncated
        EXPECT_EQ(c.g, 127);
        EXPECT_EQ(c.b, 127); // 255 - 127.5 = 127.5 truncated
    }
}

TEST_F(FrameTest, TweenTypeAndFlagDecideThePercent)
{
    struct Case
    {
        // Kept as an int so that the trace can print it; it is cast back to the enum when set.
        int tweenType;
        bool tween;
        std::vector<float> params;
        float expectedX; // after entering at 0 and applying 0.25 towards 100
    };
    // Quad_EaseIn squares the percent: 0.25 * 0.25 * 100 = 6.25. A full custom curve takes eight
    // numbers, four points of x and y, and the percent is used directly as the curve's parameter:
    // in the last case the curve's x at 0.25 is 0.15625, not 0.25, yet the expected value is y at
    // 0.25.
    const Case cases[] = {
        {kite::tweenfunc::TWEEN_EASING_MAX, true, {}, 25.0f}, // raw percent
        {kite::tweenfunc::Linear, false, {}, 0.0f},           // tween off: apply does nothing
        {kite::tweenfunc::Quad_EaseIn, true, {}, 6.25f},
        // a custom curve too short to read: linear, as with none
        {kite::tweenfunc::CUSTOM_EASING, true, {0, 0, 0.5f, 1, 0.5f}, 25.0f},
        {kite::tweenfunc::CUSTOM_EASING, true, {}, 25.0f},
        // a full custom curve with every y at 1 after the start: 1 - 0.75^3
        {kite::tweenfunc::CUSTOM_EASING, true, {0, 0, 0, 1, 1, 1, 1, 1}, 57.8125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tweenType);
        auto* a = PositionFrame::create();
        auto* b = PositionFrame::create();
        b->setPosition(Vec2(100, 0));
        a->setTweenType(static_cast<kite::tweenfunc::TweenType>(c.tweenType));
        a->setTween(c.tween);
        a->setEasingParams(c.params);
        EXPECT_NEAR(enterAndApply(a, b, 0.25f)->getPosition().x, c.expectedX, 1e-4);
    }
}

TEST_F(FrameTest, ClonesCopyValuesAndAnIndependentEasingList)
{
    auto* source = AlphaFrame::create();
    source->setAlpha(40);
    source->setFrameIndex(7);
    source->setTween(false);
    source->setTweenType(kite::tweenfunc::Back_EaseIn);
    std::vector<float> params{1, 2, 3};
    source->setEasingParams(params);
    auto* copy = static_cast<AlphaFrame*>(source->clone());
    // Changed after the clone was taken: the copy must still hold 1, 2, 3, which fails if both
    // frames share one list.
    source->setEasingParams({9});
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getAlpha(), 40);
    EXPECT_EQ(copy->getFrameIndex(), 7u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getTweenType(), kite::tweenfunc::Back_EaseIn);
    EXPECT_EQ(copy->getEasingParams(), params);

    // The flag makes a timeline enter a frame that a step jumps over. Events need it so as not to
    // be lost in long steps, while an alpha frame that was skipped has no lasting effect to make
    // up for.
    EXPECT_TRUE(EventFrame::create()->isEnterWhenPassed());
    EXPECT_TRUE(static_cast<EventFrame*>(EventFrame::create()->clone())->isEnterWhenPassed());
    EXPECT_FALSE(AlphaFrame::create()->isEnterWhenPassed());
}

TEST_F(FrameTest, InnerActionNamesAndIndicesExcludeEachOther)
{
    auto* frame = InnerActionFrame::create();
    // A new frame enters by indices, so a name is refused until setEnterWithName(true); from then
    // on the indices are refused instead.
    EXPECT_THROW(frame->setAnimationName("walk"), std::exception);
    frame->setStartFrameIndex(3);
    frame->setEnterWithName(true);
    EXPECT_THROW(frame->setStartFrameIndex(1), std::exception);
    EXPECT_THROW(frame->setEndFrameIndex(1), std::exception);
    frame->setAnimationName("walk");
    auto* copy = static_cast<InnerActionFrame*>(frame->clone());
    EXPECT_NO_THROW(copy->setAnimationName("run")); // the clone enters by name too
}

// An outer timeline of 60 frames whose frame 50 loops the inner animation of 30 frames from 0:
// the inner play is clipped to what is left of the outer one, 0-10.
TEST_F(FrameTest, InnerActionPlaysTheClippedRange)
{
    Node* root = Node::create();
    Node* child = Node::create();
    child->setTag(9);
    root->addChild(child);
    auto* childData = studio::ObjectExtensionData::create();
    // Matches the tag of the outer track below, which binds that track to the child rather than to
    // the root.
    childData->setActionTag(5);
    child->setUserObject(childData);

    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(30);
    auto* innerTrack = Timeline::create();
    innerTrack->addFrame(PositionFrame::create());
    inner->addTimeline(innerTrack);
    inner->addAnimationInfo({"walk", 0, 30});
    // The inner timeline has to be on the child before the outer one enters frame 50, as that
    // frame drives the action it finds there.
    child->runAction(inner);

    ActionTimeline* outer = ActionTimeline::create();
    outer->setDuration(60);
    auto* track = Timeline::create();
    track->setActionTag(5);
    auto* frame = InnerActionFrame::create();
    frame->setFrameIndex(50);
    frame->setInnerActionType(LoopAction);
    // Must come before setAnimationName, which throws while the frame still enters by indices.
    frame->setEnterWithName(true);
    frame->setAnimationName("walk");
    track->addFrame(frame);
    outer->addTimeline(track);
    root->runAction(outer);

    // Going to the frame enters it at once, without a step. 60 - 50 leaves 10 frames, fewer than
    // the 30 of the animation, so the inner range ends at 10. Pausing the outer timeline does not
    // stop the inner one from playing.
    outer->gotoFrameAndPause(50);
    EXPECT_EQ(inner->getStartFrame(), 0);
    EXPECT_EQ(inner->getEndFrame(), 10);
    EXPECT_TRUE(inner->isPlaying());
}

// A node whose timeline drives itself through its inner-action frames: frame 0 shows frame 5,
// whose frame shows frame 0 again. Each frame enters once at a time, so this ends.
TEST_F(FrameTest, InnerActionFramesThatDriveTheirOwnTimelineEnd)
{
    Node* root = Node::create();
    root->setTag(3);
    auto* data = studio::ObjectExtensionData::create();
    data->setActionTag(3);
    root->setUserObject(data);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(10);
    auto* track = Timeline::create();
    track->setActionTag(3);
    for (int index : {0, 5}) {
        auto* frame = InnerActionFrame::create();
        frame->setFrameIndex(static_cast<unsigned int>(index));
        // 5 - index makes the frames point at each other: the one at 0 shows 5 and the one at 5
        // shows 0.
        frame->setSingleFrameIndex(5 - index);
        track->addFrame(frame);
    }
    action->addTimeline(track);
    root->runAction(action);
    // Nothing here tags the action itself, yet once run it is found under 3, the tag of its node.
    // The rest of the test depends on that, hence the assert.
    ASSERT_EQ(root->getActionByTag(3), action);

    action->gotoFrameAndPause(0);
    EXPECT_FALSE(action->isPlaying());
    // Going to 0 enters frame 0, which goes to 5, whose frame goes back to 0. Frame 0 is still
    // being entered and is not entered again, so the calls unwind with the playhead at 0.
    EXPECT_EQ(action->getCurrentFrame(), 0);
}

TEST_F(FrameTest, EventFramesFireOnlyInsideThePlayedRange)
{
    Node* root = Node::create();
    auto* data = studio::ObjectExtensionData::create();
    root->setUserObject(data);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    auto* track = Timeline::create();
    auto* event = EventFrame::create();
    event->setFrameIndex(30);
    event->setEvent("boom");
    track->addFrame(event);
    action->addTimeline(track);
    std::vector<std::string> fired;
    action->setFrameEventCallFunc([&](Frame* f) { fired.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    root->runAction(action);

    action->gotoFrameAndPlay(0, 20, false);
    // Entered directly, so only the frame's own checks decide: 30 lies beyond the range 0-20 and
    // nothing is reported.
    event->onEnter(nullptr, 30);
    EXPECT_TRUE(fired.empty());
    action->gotoFrameAndPlay(0, 40, false);
    // The range 0-40 now holds the event, but an index of 25 has not yet reached its frame 30.
    event->onEnter(nullptr, 25); // ahead of the playhead
    EXPECT_TRUE(fired.empty());
    event->onEnter(nullptr, 30);
    EXPECT_EQ(fired, std::vector<std::string>{"boom"});
}

} // namespace
