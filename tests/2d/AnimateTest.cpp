#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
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

namespace {

// An animation A of six frames, one unit of 0.1 s each, every one announced with its name, and the
// frames that replace it: B1 to B6 and C1 to C6, told apart by name.
class AnimateSwapTest : public AnimateTest
{
protected:
    void SetUp() override
    {
        AnimateTest::SetUp();
        for (char set : {'A', 'B', 'C'}) {
            for (int i = 1; i <= 6; ++i) {
                SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
                frame->retain();
                names[frame] = std::string(1, set) + std::to_string(i);
            }
        }
    }
    void TearDown() override
    {
        for (auto& [frame, name] : names)
            const_cast<SpriteFrame*>(frame)->release();
        AnimateTest::TearDown();
    }
    SpriteFrame* named(const std::string& name) const
    {
        for (auto& [frame, frameName] : names)
            if (frameName == name)
                return const_cast<SpriteFrame*>(frame);
        return nullptr;
    }
    // Frames 1 to count of the set.
    Vector<AnimationFrame*> list(char set, int count) const
    {
        Vector<AnimationFrame*> out;
        for (int i = 1; i <= count; ++i) {
            const std::string name = std::string(1, set) + std::to_string(i);
            out.pushBack(AnimationFrame::create(named(name), 1.f, ValueMap{{"name", Value(name)}}));
        }
        return out;
    }
    // What the sprite showed since the last call, "-" for nothing.
    std::string shownSinceLast()
    {
        std::string out;
        for (size_t i = reported; i < sprite->shown.size(); ++i) {
            auto it = names.find(sprite->shown[i]);
            out += (out.empty() ? "" : " ") + (it != names.end()           ? it->second
                                               : sprite->shown[i] == start ? "start"
                                                                           : "?");
        }
        reported = sprite->shown.size();
        return out.empty() ? "-" : out;
    }
    // Steps the manager from its first step until nothing runs on the sprite, calling between(step)
    // after each; gives what each step showed, " / " between steps.
    std::string play(float dt, const std::function<void(int)>& between)
    {
        std::string out;
        for (int step = 0; step < 20; ++step) {
            manager->update(step == 0 ? 0.f : dt);
            out += (step == 0 ? "" : " / ") + shownSinceLast();
            between(step);
            if (manager->getNumberOfRunningActionsInTarget(sprite) == 0)
                break;
        }
        return out;
    }
    // Hears every frame announcement: its name, and whether it named the sprite.
    EventListenerCustom* listen(const std::function<void(const std::string&)>& heard)
    {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* listener =
            EventListenerCustom::create("KTAnimationFrameDisplayedNotification", [this, heard](EventCustom* event) {
                auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
                EXPECT_EQ(info->target, sprite);
                heard(info->userInfo->at("name").asString());
            });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    }

    std::map<const SpriteFrame*, std::string> names;
    size_t reported = 0;
};

// A swap of the animation, or a change of its frames, made by the frame listener ends the step at
// the frame that announced it; made between two steps it waits for the next one. Either way the new
// frames play from the next step on, from the frame that was due, each shown once, and nothing the
// old animation held is read again, whether the script still holds it or nothing does.
TEST_F(AnimateSwapTest, ASwapTakesEffectAtTheEndOfItsStep)
{
    enum Change
    {
        Swap,
        NewFrames,
        OneFrame
    };
    struct Case
    {
        Change change;
        bool fromListener; // else between the step that showed A2 and the next
        float dt;          // 0.11 s: one frame per step; 0.26 s: up to three
        const char* shown;
    };
    const Case cases[] = {
        {Swap, true, 0.11f, "A1 / A2 / B3 / B4 / B5 / B6 / -"},
        {Swap, false, 0.11f, "A1 / A2 / B3 / B4 / B5 / B6 / -"},
        {NewFrames, true, 0.11f, "A1 / A2 / C3 / C4 / C5 / C6 / -"},
        {NewFrames, false, 0.11f, "A1 / A2 / C3 / C4 / C5 / C6 / -"},
        {OneFrame, true, 0.11f, "A1 / A2 / - / - / - / - / -"},
        {OneFrame, false, 0.11f, "A1 / A2 / - / - / - / - / -"},
        {Swap, true, 0.26f, "A1 / A2 / B3 B4 B5 B6 / -"},
        {Swap, false, 0.26f, "A1 / A2 A3 / B4 B5 B6 / -"},
        {NewFrames, true, 0.26f, "A1 / A2 / C3 C4 C5 C6 / -"},
        {NewFrames, false, 0.26f, "A1 / A2 A3 / C4 C5 C6 / -"},
        {OneFrame, true, 0.26f, "A1 / A2 / - / -"},
        {OneFrame, false, 0.26f, "A1 / A2 A3 / - / -"},
    };
    for (const Case& c : cases) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.change == Swap        ? "setAnimation"
                                     : c.change == NewFrames ? "setFrames"
                                                             : "setFrames of one") +
                         (c.fromListener ? " from the listener" : " between steps") + ", dt " + std::to_string(c.dt) +
                         (held ? ", the old frames held" : ", the old frames held by nothing else"));
            sprite->shown.clear();
            reported = 0;
            Animation* old = Animation::create(list('A', 6), 0.1f, 1);
            Animate* animate = Animate::create(old);
            manager->addAction(animate, sprite, false);
            // Held by the script: the old animation, or the frames it had.
            Vector<AnimationFrame*> oldFrames;
            if (held) {
                old->retain();
                oldFrames = old->getFrames();
            }
            const Vector<AnimationFrame*> replacement =
                list(c.change == Swap ? 'B' : 'C', c.change == OneFrame ? 1 : 6);
            // From here on the animation and its frames are held only by what holds them.
            PoolManager::getInstance()->getCurrentPool()->clear();

            bool changed = false;
            auto change = [&] {
                changed = true;
                if (c.change == Swap)
                    animate->setAnimation(Animation::create(replacement, 0.1f, 1));
                else
                    animate->getAnimation()->setFrames(replacement);
            };
            std::vector<std::string> heard;
            EventListenerCustom* listener = listen([&](const std::string& name) {
                heard.push_back(name);
                if (c.fromListener && name == "A2" && !changed)
                    change();
            });
            const std::string shown = play(c.dt, [&](int step) {
                if (!c.fromListener && step == 1)
                    change();
            });
            EXPECT_EQ(shown, c.shown);
            // Every frame shown was announced, in order, once.
            std::vector<std::string> announced;
            for (SpriteFrame* frame : sprite->shown)
                announced.push_back(names[frame]);
            EXPECT_EQ(heard, announced);

            Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            if (held)
                old->release();
        }
    }
}

// A listener that stops its Animate, or stops it and runs it again, ends the step there: the
// stopped one shows nothing more, and leaves the frame it put back; the one run again starts over
// and is not taken back to where the old run was.
TEST_F(AnimateSwapTest, AListenerThatStopsItsAnimateEndsTheStep)
{
    struct Case
    {
        const char* how;
        std::function<void(ActionManager*, Animate*)> stop;
        bool restore; // the animation puts back the sprite's first frame when stopped
        const char* shown;
    };
    const Case cases[] = {
        {"its node's actions stopped", [this](ActionManager* m, Animate*) { m->removeAllActionsFromTarget(sprite); },
         false, "A1 / A2"},
        {"stopped as a script stops it", [](ActionManager*, Animate* a) { stopFromOutside(a); }, true, "A1 / A2 start"},
        {"run again",
         [this](ActionManager* m, Animate* a) {
             m->removeAction(a);
             m->addAction(a, sprite, false);
         },
         // Its manager steps it once more, from its start, in the same frame.
         false, "A1 / A2 A1 / A2 A3 / A4 A5 A6 / -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        sprite->shown.clear();
        reported = 0;
        sprite->current = start;
        Animation* animation = Animation::create(list('A', 6), 0.1f, 1);
        animation->setRestoreOriginalFrame(c.restore);
        Animate* animate = Animate::create(animation);
        manager->addAction(animate, sprite, false);
        bool stopped = false;
        std::vector<std::string> heard;
        EventListenerCustom* listener = listen([&](const std::string& name) {
            heard.push_back(name);
            if (name == "A2" && !stopped) {
                stopped = true;
                c.stop(manager, animate);
            }
        });
        EXPECT_EQ(play(0.26f, [](int) {}), c.shown);
        std::vector<std::string> announced;
        for (SpriteFrame* frame : sprite->shown)
            if (names.count(frame))
                announced.push_back(names[frame]);
        EXPECT_EQ(heard, announced);
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    }
}

} // namespace
