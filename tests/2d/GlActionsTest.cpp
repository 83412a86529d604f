/*
 * Checks actions on a headless director whose clock the test moves, from the values they set to
 * the pixels they leave. The first checks call startWithTarget and then step or update by hand, so
 * the expected values follow from the arguments alone. Others hand the action to a node with
 * runAction: the test runs a scene, lets one frame pass and only then adds the action. Time then
 * comes from the scheduler alone or from whole frames of the main loop. The last test uses a small
 * view and reads its pixels back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/HeadlessDirectorFixture.h"

#include "2d/ActionComposite.h"
#include "2d/ActionProgressTimer.h"
#include "2d/ActionProperty.h"
#include "2d/Follow.h"
#include "2d/Layer.h"
#include "2d/Node.h"
#include "2d/ProgressTimer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Scheduler.h"

using namespace kite;

namespace {

// A director on a 960 x 640 headless view, with a clock the test moves.
class GlActionsTest : public test::HeadlessDirectorFixture
{
protected:
    GlActionsTest() : HeadlessDirectorFixture("actions", 960, 640) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it is checked here before
        // the clock is switched.
        if (HasFatalFailure())
            return;
        useTestClock();
    }
    // One frame, dt seconds after the last.
    void frame(float dt)
    {
        // The added half rounds to the nearest microsecond, so 0.016 adds 16000 despite float
        // error. The clock moves before mainLoop so that the frame sees the new time.
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
    // Steps the actions only.
    void step(float dt) { director->getScheduler()->update(dt); }
};

TEST_F(GlActionsTest, FollowKeepsTheNodeCentredWithinTheWorld)
{
    // The expected positions below are worked out from half this size, 480 x 320.
    ASSERT_FLOAT_EQ(director->getWinSize().width, 960.f);
    ASSERT_FLOAT_EQ(director->getWinSize().height, 640.f);
    struct Case
    {
        const char* name;
        Rect world;
        Vec2 followed;
        Vec2 expected;
    };
    // Unbounded, the result is half the window minus the followed point: 480 - 100 = 380 and 320 -
    // 50 = 270. A boundary clamps it: in the 2000 wide world x stays within 960 - 2000 = -1040 and
    // 0, so 380 becomes 0 and -4520 becomes -1040. The offset world allows x from -340 to -100,
    // and 480 - 700 = -220 fits.
    const Case cases[] = {
        {"no boundary", Rect::ZERO, Vec2(100, 50), Vec2(380, 270)},
        {"no boundary, far away", Rect::ZERO, Vec2(5000, -300), Vec2(-4520, 620)},
        {"wide world, left end", Rect(0, 0, 2000, 640), Vec2(100, 50), Vec2(0, 0)},
        {"wide world, inside", Rect(0, 0, 2000, 640), Vec2(1500, 300), Vec2(-1020, 0)},
        {"wide world, right end", Rect(0, 0, 2000, 640), Vec2(5000, 900), Vec2(-1040, 0)},
        {"small world: nothing moves", Rect(0, 0, 500, 300), Vec2(100, 50), Vec2(7, 9)},
        {"offset world", Rect(100, 200, 1200, 1000), Vec2(700, 700), Vec2(-220, -380)},
    };
    for (const Case& c : cases) {
        Node* hero = Node::create();
        Node* world = Node::create();
        // A start other than the origin tells a node left alone, as in the small world, from one
        // moved to (0, 0).
        world->setPosition(7, 9);
        hero->setPosition(c.followed);
        Follow* follow = Follow::create(hero, c.world);
        EXPECT_EQ(follow->isBoundarySet(), !c.world.equals(Rect::ZERO)) << c.name;
        follow->startWithTarget(world);
        follow->step(0.016f);
        EXPECT_FLOAT_EQ(world->getPositionX(), c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(world->getPositionY(), c.expected.y) << c.name;

        // Clones and reverses follow the same way.
        for (Follow* other : {follow->clone(), follow->reverse()}) {
            // Put back first, or the position left by the previous action would satisfy the check.
            world->setPosition(7, 9);
            other->startWithTarget(world);
            other->step(0.016f);
            EXPECT_FLOAT_EQ(world->getPositionX(), c.expected.x) << c.name;
            EXPECT_FLOAT_EQ(world->getPositionY(), c.expected.y) << c.name;
        }
    }

    // Switching the boundary off follows freely.
    Node* hero = Node::create();
    Node* world = Node::create();
    hero->setPosition(100, 50);
    Follow* follow = Follow::create(hero, Rect(0, 0, 2000, 640));
    // With the boundary on, x would be clamped from 380 to 0 here.
    follow->setBoundarySet(false);
    follow->startWithTarget(world);
    follow->step(0.f);
    EXPECT_FLOAT_EQ(world->getPositionX(), 380.f);
    EXPECT_FLOAT_EQ(world->getPositionY(), 270.f);
}

TEST_F(GlActionsTest, FollowEndsWhenTheFollowedNodeLeavesTheScene)
{
    Scene* scene = Scene::create();
    Layer* world = Layer::create();
    Node* hero = Node::create();
    world->addChild(hero);
    scene->addChild(world);
    director->runWithScene(scene);
    // One frame lets the director take up the scene before the action is added.
    frame(0.016f);
    world->runAction(Follow::create(hero));
    hero->setPosition(200, 100);
    step(0.016f);
    EXPECT_FLOAT_EQ(world->getPositionX(), 280.f);
    EXPECT_FLOAT_EQ(world->getPositionY(), 220.f);
    EXPECT_EQ(world->getNumberOfRunningActions(), 1);
    // Leaving the parent drops the parent's reference; this one keeps the hero valid through the
    // step that ends the action.
    hero->retain();
    hero->removeFromParent();
    step(0.016f);
    EXPECT_EQ(world->getNumberOfRunningActions(), 0);
    hero->release();
}

TEST_F(GlActionsTest, ProgressActionsDriveTheTimersPercentage)
{
    ProgressTimer* timer = ProgressTimer::create(nullptr);
    timer->setPercentage(20.f);
    ProgressTo* to = ProgressTo::create(1.f, 75.f);
    to->startWithTarget(timer);
    // The start, 20, was read from the timer by startWithTarget; halfway is 20 + 55 * 0.5 = 47.5.
    to->update(0.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 20.f);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 47.5f);
    to->update(1.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.f);
    to->startWithTarget(timer); // from where it is now
    to->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.f);
    // The start is known only once there is a target, so there is no fixed action to run
    // backwards.
    EXPECT_EQ(to->reverse(), nullptr);
    ProgressTo* copy = to->clone();
    timer->setPercentage(0.f);
    copy->startWithTarget(timer);
    copy->update(1.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.f);

    // Beyond 100 the timer holds its clamped end.
    ProgressTo* over = ProgressTo::create(1.f, 150.f);
    // Starting from 75, the value at 0.8 would be 75 + 75 * 0.8 = 135, already past the limit.
    over->startWithTarget(timer);
    over->update(0.8f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.f);
    over->update(1.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.f);

    ProgressFromTo* fromTo = ProgressFromTo::create(2.f, 100.f, 0.f);
    fromTo->startWithTarget(timer);
    fromTo->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.f);
    // The reverse runs from 0 to 100 in the same two seconds, so a quarter of the way gives 25
    // where the original gave 75.
    ProgressFromTo* back = fromTo->reverse();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.f);
    back->startWithTarget(timer);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 25.f);
    ProgressFromTo* fromToCopy = fromTo->clone();
    fromToCopy->startWithTarget(timer);
    fromToCopy->update(1.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.f);

    // Under the manager on a running timer; on a plain node they only spend their time.
    Scene* scene = Scene::create();
    Node* plain = Node::create();
    scene->addChild(timer);
    scene->addChild(plain);
    director->runWithScene(scene);
    frame(0.016f);
    timer->runAction(ProgressFromTo::create(0.5f, 10.f, 30.f));
    plain->runAction(ProgressTo::create(0.5f, 30.f));
    plain->runAction(ProgressFromTo::create(0.5f, 10.f, 30.f));
    // The step of zero starts the actions; the two quarters then add up to their 0.5 seconds.
    for (float dt : {0.f, 0.25f, 0.25f})
        step(dt);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 30.f);
    EXPECT_EQ(timer->getNumberOfRunningActions(), 0);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0);
}

// A drawn check on a small view: a red square moves, then fades.
class GlActionsSmallViewTest : public test::HeadlessDirectorFixture
{
protected:
    GlActionsSmallViewTest() : HeadlessDirectorFixture("actions-draw", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        useTestClock();
    }
    void frame(float dt)
    {
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
};

TEST_F(GlActionsSmallViewTest, ASequenceMovesThenFadesWhatIsDrawn)
{
    Scene* scene = Scene::create();
    Sprite* square = Sprite::create();
    // Without a texture the sprite is a plain rectangle of this size in its colour, 8 pixels wide
    // around its position.
    square->setTextureRect(Rect(0, 0, 8, 8));
    square->setColor(Color3B(255, 0, 0));
    square->setPosition(12, 32);
    scene->addChild(square);
    director->runWithScene(scene);
    frame(0.f);
    // The nullptr ends the variable argument list. The move takes x from 12 to 52 in the first
    // second, the fade fills the next.
    square->runAction(Sequence::create(MoveBy::create(1.f, Vec2(40, 0)), FadeOut::create(1.f), nullptr));

    frame(0.f);  // starts the clock
    frame(0.5f); // halfway along the move
    EXPECT_EQ(pixelFromBottom(32, 32), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(pixelFromBottom(12, 32)[3], 0) << "the start is empty now";

    frame(0.5f); // moved
    frame(0.5f); // half faded
    // At 1.5 seconds the square rests at x = 52 with half its opacity, so red is about 127 over
    // the empty background.
    const std::vector<unsigned char> half = pixelFromBottom(52, 32);
    EXPECT_NEAR(half[0], 127, 2);
    EXPECT_EQ(half[1], 0);
    EXPECT_GT(half[3], 0); // the frame's own alpha follows the blending, partly covered
    EXPECT_LT(half[3], 255);
    EXPECT_EQ(pixelFromBottom(32, 32)[3], 0);

    frame(0.5f); // gone
    EXPECT_EQ(pixelFromBottom(52, 32)[3], 0);
    EXPECT_EQ(square->getNumberOfRunningActions(), 0);
}

} // namespace
