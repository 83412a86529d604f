#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "support/SceneGraphProbes.h"

#include "2d/ActionManager.h"
#include "2d/Animate.h"
#include "2d/Animation.h"
#include "2d/AnimationFrame.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "runtime/EventDispatcher.h"

using namespace kite;

namespace {

// A sprite that only remembers which frames it was shown.
class FrameSprite : public Sprite
{
public:
    static FrameSprite* create()
    {
        auto* sprite = new FrameSprite();
        sprite->autorelease();
        return sprite;
    }
    void setSpriteFrame(SpriteFrame* frame) override
    {
        shown.push_back(frame);
        current = frame;
    }
    SpriteFrame* getSpriteFrame() const override { return current; }

    std::vector<SpriteFrame*> shown;
    SpriteFrame* current = nullptr;
};

class AnimateTest : public test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        sprite = FrameSprite::create();
        sprite->retain();
        for (int i = 0; i < 4; ++i) {
            frames.push_back(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1.f + i, 1)));
            frames.back()->retain();
        }
        start = frames[3];
        sprite->current = start;
    }
    void TearDown() override
    {
        manager->release();
        sprite->release();
        for (SpriteFrame* frame : frames)
            frame->release();
        SceneGraphTest::TearDown();
    }
    // Frames A, B, C (0, 1, 2) with the given delay units and user info.
    Animation* animation(std::vector<float> units, float delayPerUnit, unsigned int loops,
                         std::vector<ValueMap> info = {})
    {
        Vector<AnimationFrame*> list;
        for (size_t i = 0; i < units.size(); ++i)
            list.pushBack(AnimationFrame::create(frames[i], units[i], i < info.size() ? info[i] : ValueMap()));
        return Animation::create(list, delayPerUnit, loops);
    }
    // Frames are told apart by their width, which copies keep.
    static int indexOf(const SpriteFrame* frame)
    {
        return frame ? static_cast<int>(frame->getRect().size.width) - 1 : -1;
    }
    std::vector<int> shownIndices() const
    {
        std::vector<int> out;
        for (SpriteFrame* frame : sprite->shown)
            out.push_back(indexOf(frame));
        return out;
    }

    ActionManager* manager = nullptr;
    FrameSprite* sprite = nullptr;
    std::vector<SpriteFrame*> frames;
    SpriteFrame* start = nullptr;
};

TEST_F(AnimateTest, FramesChangeAtTheirShareOfTheDuration)
{
    // Units 1, 2, 1: frames start at 0, 0.25 and 0.75 of 0.4 s.
    Animate* animate = Animate::create(animation({1.f, 2.f, 1.f}, 0.1f, 1));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    animate->startWithTarget(sprite);
    const std::pair<float, std::vector<int>> steps[] = {
        {0.f, {0}}, {0.2f, {0}}, {0.25f, {0, 1}}, {0.74f, {0, 1}}, {0.75f, {0, 1, 2}}, {1.f, {0, 1, 2}},
    };
    for (const auto& [t, expected] : steps) {
        animate->update(t);
        EXPECT_EQ(shownIndices(), expected) << t;
    }

    // A slow frame rate shows every frame it passed, in order, in one update.
    sprite->shown.clear();
    animate->startWithTarget(sprite);
    animate->update(0.9f);
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2}));
}

TEST_F(AnimateTest, LoopsStartTheFramesOver)
{
    Animate* animate = Animate::create(animation({1.f, 2.f, 1.f}, 0.1f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    animate->startWithTarget(sprite);
    for (float t : {0.f, 0.2f, 0.45f})
        animate->update(t);
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2}));
    animate->update(0.6f); // loop 1 at 0.2 of it
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2, 0}));
    animate->update(0.7f);
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2, 0, 1}));
    animate->update(1.f); // the last update shows what remains of the current loop
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2, 0, 1, 2}));

    // Under the manager the same animation plays every frame twice, then stops.
    sprite->shown.clear();
    manager->addAction(Animate::create(animation({1.f, 2.f, 1.f}, 0.1f, 2)), sprite, false);
    manager->update(0.f);
    for (int i = 0; i < 16; ++i)
        manager->update(0.05f);
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
}

TEST_F(AnimateTest, FramesWithUserInfoAnnounceThemselves)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<std::string> heard;
    std::vector<EventCustom*> events;
    auto* listener = EventListenerCustom::create("KTAnimationFrameDisplayedNotification", [&](EventCustom* event) {
        auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
        EXPECT_EQ(info->target, sprite);
        heard.push_back(info->userInfo->at("name").asString());
        events.push_back(event);
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    ValueMap a{{"name", Value("a")}};
    ValueMap c{{"name", Value("c")}};
    Animate* animate = Animate::create(animation({1.f, 1.f, 1.f, 1.f}, 0.1f, 1, {a, ValueMap(), c}));
    animate->startWithTarget(sprite);
    animate->update(0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
    animate->update(0.9f); // B has no user info; C and the plain D follow in one update
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], events[1]); // one event object, reused
    dispatcher->removeEventListener(listener);
}

TEST_F(AnimateTest, RestoresTheOriginalFrameOnlyWhenAsked)
{
    for (bool restore : {true, false}) {
        Animation* anim = animation({1.f, 1.f}, 0.1f, 1);
        anim->setRestoreOriginalFrame(restore);
        sprite->current = start;
        manager->addAction(Animate::create(anim), sprite, false);
        manager->update(0.f);
        manager->update(0.1f);
        manager->update(0.1f);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
        EXPECT_EQ(sprite->current, restore ? start : frames[1]) << restore;
    }

    // Stopped halfway, too.
    Animation* anim = animation({1.f, 1.f}, 0.1f, 1);
    anim->setRestoreOriginalFrame(true);
    sprite->current = start;
    Animate* animate = Animate::create(anim);
    animate->startWithTarget(sprite);
    animate->update(0.6f);
    EXPECT_EQ(sprite->current, frames[1]);
    animate->stop();
    EXPECT_EQ(sprite->current, start);
}

TEST_F(AnimateTest, ReverseAndClone)
{
    Animation* anim = animation({1.f, 2.f, 1.f}, 0.1f, 3);
    anim->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(anim);

    Animate* reversed = animate->reverse();
    Animation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames().size(), 3);
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(back->getLoops(), 3u);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    const float units[] = {1.f, 2.f, 1.f};
    for (int i = 0; i < 3; ++i) {
        AnimationFrame* frame = back->getFrames().at(i);
        EXPECT_NE(frame, anim->getFrames().at(2 - i)); // clones
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), units[2 - i]);
        EXPECT_EQ(indexOf(frame->getSpriteFrame()), 2 - i);
    }
    reversed->startWithTarget(sprite);
    reversed->update(0.f);
    reversed->update(0.3f / 3.f); // the first loop at 0.3: C still (its one unit ends at 0.25), then B
    EXPECT_EQ(shownIndices(), (std::vector<int>{2, 1}));

    Animate* copy = animate->clone();
    EXPECT_NE(copy->getAnimation(), anim);
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    Animation* other = animation({1.f}, 0.2f, 1);
    copy->setAnimation(other);
    EXPECT_EQ(copy->getAnimation(), other);
}

TEST_F(AnimateTest, ZeroDurationFinishesOnTheSecondStep)
{
    Animate* animate = Animate::create(animation({1.f, 1.f}, 0.f, 1));
    EXPECT_FLOAT_EQ(animate->getDuration(), FLT_EPSILON);
    manager->addAction(animate, sprite, false);
    manager->update(0.f);
    EXPECT_EQ(shownIndices(), (std::vector<int>{0, 1})); // no time: every frame at once
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 1);
    manager->update(0.016f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);

    // Nor does an animation without frames or loops divide by zero.
    manager->addAction(Animate::create(Animation::create()), sprite, false);
    manager->update(0.f);
    manager->update(0.016f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

} // namespace
