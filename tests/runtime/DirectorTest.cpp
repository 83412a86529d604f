/*
 * Runs the director frame by frame on a clock moved by hand and checks its time steps, scene
 * switches, restart and end, matrix stacks, statistics labels and display link. In the two frame
 * fixtures, tick() adds to micros and runs one mainLoop(), while the time source installed on the
 * director reads micros back. Recording scenes write their lifecycle calls through s_log into the
 * fixture's log, which the tests compare in order. Scene changes are requests that the next tick
 * carries out, and the same tick drains the autorelease pool, so a scene must be handed over
 * before it. The last part replaces the display link's clock, wait and tick to see when ticks
 * start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "2d/Action.h"
#include "2d/ActionManager.h"
#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/LabelAtlas.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "platform/Application.h"
#include "platform/linux/DirectorCaller.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "support/GlTestFixture.h"
#include "support/SceneGraphProbes.h"
#include "support/TestScriptEngine.h"

using namespace kite;

namespace {

// Points at the log of the running DirectorTest and owns nothing. It is null outside SetUp and
// TearDown, so scenes have to test it before writing.
std::vector<std::string>* s_log = nullptr;

// A scene that records its lifecycle calls.
class RecordingScene : public Scene
{
public:
    // The scene comes back autoreleased. Unless the director takes it before the next tick ends,
    // the pool drain of that tick destroys it.
    static RecordingScene* create(const std::string& name)
    {
        auto* s = new RecordingScene(name);
        s->autorelease();
        return s;
    }
    void onEnter() override
    {
        Scene::onEnter();
        record("enter");
    }
    // Records without calling Scene's version, as do onExitTransitionDidStart and cleanup. onEnter
    // and onExit do run Scene's own part first.
    void onEnterTransitionDidFinish() override { record("enterDone"); }
    void onExitTransitionDidStart() override { record("exitStart"); }
    void onExit() override
    {
        Scene::onExit();
        record("exit");
    }
    void cleanup() override { record("cleanup"); }
    // Counts calls instead of drawing, so these tests need no GL surface.
    void render(Renderer*) override { ++renders; }

    int renders = 0;

protected:
    explicit RecordingScene(std::string name) : _name(std::move(name)) {}
    void record(const char* what)
    {
        if (s_log)
            s_log->push_back(_name + ":" + what);
    }
    std::string _name;
};

// A scene whose cleanup runs a hook amid its own, as a script handler in its tree does.
class HookedScene : public RecordingScene
{
public:
    static HookedScene* create(const std::string& name)
    {
        auto* s = new HookedScene(name);
        s->autorelease();
        return s;
    }
    void cleanup() override
    {
        // Records first, so the log shows this cleanup ahead of whatever the hook sets off.
        RecordingScene::cleanup();
        // The member is emptied before the hook runs, so the hook runs once even if cleanup is
        // entered again from inside it.
        if (const std::function<void()> hook = std::exchange(atCleanup, nullptr))
            hook();
        // Works on the scene after the hook has run. The scene must therefore still be alive here,
        // whatever changes the hook asked for.
        Scene::cleanup();
    }

    std::function<void()> atCleanup;

protected:
    using RecordingScene::RecordingScene;
};

// Fills in the application callbacks with nothing; the fixtures keep one alive beside the
// director.
class TestApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Frames driven by hand with a clock the test moves.
class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_log = &log;
        director = Director::getInstance();
        director->setTimeSource([this](Director::TimeValue& now) {
            // Returning false reports a failed read and leaves now unfilled.
            if (clockFails)
                return false;
            // Splits the counter into the two fields: 1000500000 becomes 1000 seconds and 500000
            // microseconds.
            now.seconds = micros / 1000000;
            now.microseconds = micros % 1000000;
            return true;
        });
        director->startAnimation();
    }
    void TearDown() override
    {
        // Cleared before the shutdown, so what the scenes do while being torn down is not
        // recorded.
        s_log = nullptr;
        shutdownEngine();
    }
    // One display-link tick after the clock moved by `seconds`.
    void tick(double seconds = 1.0 / 60)
    {
        // Adding 0.5 rounds to the nearest microsecond: a sixtieth of a second is 16666.67 and
        // becomes 16667, where a plain cast would cut it to 16666.
        micros += static_cast<long long>(seconds * 1e6 + 0.5);
        director->mainLoop();
    }

    TestApplication app;
    Director* director = nullptr;
    std::vector<std::string> log;
    // Starts at 1000 seconds, which leaves room for a test to turn the clock back without going
    // below zero.
    long long micros = 1000000000LL;
    bool clockFails = false;
};

TEST_F(DirectorTest, TimeStepIsZeroAfterStartResumeAndWhenAsked)
{
    tick(0.5);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.f); // first step after startAnimation
    tick(0.25);
    EXPECT_NEAR(director->getDeltaTime(), 0.25f, 1e-6);

    // Affects one step only: the quarter second that follows is swallowed, although the clock did
    // move.
    director->setNextDeltaTimeZero(true);
    tick(0.25);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.f);

    director->pause();
    tick(1.0);
    director->resume();
    // Neither the paused second nor these 0.3 seconds are handed on; the step after this one is
    // measured normally again.
    tick(0.3);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.f);
    tick(0.1);
    EXPECT_NEAR(director->getDeltaTime(), 0.1f, 1e-6);
}

TEST_F(DirectorTest, BackwardsClockGivesZeroAndFailedReadKeepsTheStamp)
{
    tick();
    tick(0.1);
    micros -= 2000000; // the clock went back two seconds
    // The clock now reads earlier than at the last step. The result is a step of zero, not a
    // negative one.
    tick(0.0);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.f);
    clockFails = true;
    tick(0.5);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.f);
    clockFails = false;
    // The failed tick had already moved the clock by 0.5, so this read finds 0.5 + 0.2 = 0.7
    // seconds since the stamp.
    tick(0.2);
    // Measured from the last successful read, which the failed read left alone.
    EXPECT_NEAR(director->getDeltaTime(), 0.7f, 1e-5);
}

TEST_F(DirectorTest, LongStallIsOneLargeStep)
{
    tick();
    tick(30.0);
    // No upper limit is put on a step, so code that updates by it has to cope with values like
    // this one.
    EXPECT_NEAR(director->getDeltaTime(), 30.f, 1e-4);
}

TEST_F(DirectorTest, PausedDirectorDrawsAtFourFpsWithoutSchedulerUpdates)
{
    auto* scene = RecordingScene::create("a");
    director->runWithScene(scene);
    int updates = 0;
    int afterUpdate = 0;
    // The fixture pointer serves as the key for taking the callback out again.
    director->getScheduler()->schedulePerFrame([&](float) { ++updates; }, this, 0, false);
    director->getEventDispatcher()->setEnabled(true);
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_UPDATE,
                                                           [&](EventCustom*) { ++afterUpdate; });
    tick();
    tick();
    // Both ticks count, including the first, whose time step is zero.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(afterUpdate, 2);

    director->pause();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    // A quarter of a second is 15 display slots of a sixtieth.
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 15);
    int rendersBefore = scene->renders;
    tick(0.25);
    tick(0.25);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(afterUpdate, 2);
    // Drawing goes on while paused; only the updates and their event stay away.
    EXPECT_EQ(scene->renders, rendersBefore + 2);

    director->resume();
    EXPECT_NEAR(director->getAnimationInterval(), 1.0 / 60, 1e-12);
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 1);
    tick();
    EXPECT_EQ(updates, 3);
    // The callback refers to local counters, so it has to go before the test returns and they
    // disappear.
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, RunPushPopReplaceApplyAtTheNextFrame)
{
    // Scenes are made in the frame that pushes them: the frame's pool drain kills the others.
    auto* a = RecordingScene::create("a");
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr); // pending until the frame
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:enterDone"}));

    log.clear();
    auto* b = RecordingScene::create("b");
    director->pushScene(b);
    tick();
    EXPECT_EQ(director->getRunningScene(), b);
    // A push exits the scene below but does not clean it up, because that scene will be entered
    // again later.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "a:exit", "b:enter", "b:enterDone"}));
    EXPECT_EQ(director->getSceneStackSize(), 2);

    log.clear();
    auto* c = RecordingScene::create("c");
    director->replaceScene(c);
    tick();
    // A replaced scene is cleaned up, unlike one covered by a push. The stack keeps its size,
    // since c takes the place of b.
    EXPECT_EQ(log, (std::vector<std::string>{"b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:enterDone"}));
    EXPECT_EQ(director->getSceneStackSize(), 2);

    log.clear();
    director->popScene();
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    // The popped scene is cleaned up and a enters a second time from its place in the stack.
    EXPECT_EQ(log, (std::vector<std::string>{"c:exitStart", "c:exit", "c:cleanup", "a:enter", "a:enterDone"}));
}

TEST_F(DirectorTest, ReplaceWithPendingSceneAndWithoutRunningScene)
{
    auto* a = RecordingScene::create("a");
    director->replaceScene(a); // nothing runs yet: behaves as runWithScene
    // No scene is running yet, so there is none to clean up at the switch.
    EXPECT_FALSE(director->isSendCleanupToScene());
    tick();
    EXPECT_EQ(director->getRunningScene(), a);

    auto* b = RecordingScene::create("b");
    director->replaceScene(b);
    log.clear();
    director->replaceScene(b); // already pending: nothing
    EXPECT_TRUE(log.empty());
    auto* c = RecordingScene::create("c");
    director->replaceScene(c); // the pending one is cleaned up
    // b was never entered, so it gets its cleanup at once and no exit calls. The running a does
    // not appear, as its own switch is still to come.
    EXPECT_EQ(log, (std::vector<std::string>{"b:cleanup"}));
    tick();
    EXPECT_EQ(director->getRunningScene(), c);
}

TEST_F(DirectorTest, PopToLevelTable)
{
    auto* a = RecordingScene::create("a");
    auto* b = RecordingScene::create("b");
    auto* c = RecordingScene::create("c");
    director->runWithScene(a);
    director->pushScene(b);
    director->pushScene(c);
    tick();
    EXPECT_EQ(director->getRunningScene(), c);

    // The level equals the current size, so there is nothing above it to remove; 7 lies beyond the
    // stack and is ignored in the same way.
    director->popToSceneStackLevel(3); // not below the stack size: nothing
    EXPECT_EQ(director->getSceneStackSize(), 3);
    director->popToSceneStackLevel(7);
    EXPECT_EQ(director->getSceneStackSize(), 3);

    log.clear();
    director->popToRootScene();
    // The stack shrinks at once, while the running scene changes in the next tick.
    EXPECT_EQ(director->getSceneStackSize(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:cleanup"})); // the running top exits at the switch
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
}

// A change asked for by a scene that popToRootScene takes out of the stack comes after the pop, and
// the scene stays whole through its cleanup.
TEST_F(DirectorTest, AChangeAskedForByAScenePoppedToTheRootComesAfterThePop)
{
    auto* a = RecordingScene::create("a");
    auto* b = HookedScene::create("b");
    director->runWithScene(a);
    director->pushScene(b);
    director->pushScene(RecordingScene::create("c"));
    tick();
    Scene* d = nullptr;
    // Runs in the middle of popToRootScene, while b is being removed, and asks for another change
    // from there.
    b->atCleanup = [this, &d] {
        d = RecordingScene::create("d");
        director->replaceScene(d);
    };
    log.clear();
    director->popToRootScene();
    tick();
    // b is cleaned up by the pop. Its request then replaces a, which was waiting to run again and
    // so is cleaned up without being entered. c, still running until the tick, exits at the
    // switch, and d enters last.
    EXPECT_EQ(log, (std::vector<std::string>{"b:cleanup", "a:cleanup", "c:exitStart", "c:exit", "c:cleanup", "d:enter",
                                             "d:enterDone"}));
    EXPECT_EQ(director->getSceneStackSize(), 1);
    EXPECT_EQ(director->getRunningScene(), d);
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorNextTick)
{
    director->runWithScene(RecordingScene::create("a"));
    tick();
    director->popScene();
    // peekInstance is used because getInstance would make a new director and hide that the old one
    // had ended. The pop itself only asks for the end.
    EXPECT_NE(Director::peekInstance(), nullptr);
    tick();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

// The end callback runs once as the director ends, while its scene still runs; a restart, which
// lets go of every listener, keeps it and does not run it.
TEST_F(DirectorTest, TheEndCallbackRunsOnceAsTheDirectorEndsAndOutlivesARestart)
{
    int calls = 0;
    bool sceneRan = false;
    director->setEndCallback([&] {
        ++calls;
        Director* ending = Director::peekInstance();
        // Records the state seen from inside the callback: the same director must still be there,
        // with its scene entered.
        sceneRan = ending == director && ending->getRunningScene() && ending->getRunningScene()->isRunning();
    });
    director->restart();
    tick();
    // The restart has been carried out by the tick above without the callback running.
    EXPECT_EQ(calls, 0);
    director->runWithScene(RecordingScene::create("a"));
    tick();
    // Asks for the end; the next tick carries it out.
    director->end();
    tick();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sceneRan);
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST_F(DirectorTest, PopToLevelZeroEnds)
{
    director->runWithScene(RecordingScene::create("a"));
    tick();
    // Level 0 leaves no scene to run, so this amounts to ending the director.
    director->popToSceneStackLevel(0);
    tick();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST_F(DirectorTest, TransitionSceneDrivesTheIncomingSceneItself)
{
    auto* a = RecordingScene::create("a");
    director->runWithScene(a);
    tick();
    log.clear();
    auto* b = RecordingScene::create("b");
    auto* t = TransitionScene::create(1, b);
    ASSERT_NE(t, nullptr);
    director->replaceScene(t);
    tick();
    // Into a transition: the director leaves the outgoing scene to it.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:enter"}));
    EXPECT_EQ(director->getRunningScene(), t);
    log.clear();
    // Called directly, so the test does not have to tick through the transition's one-second
    // duration.
    t->finish();
    // The hand-over is a timer: its first update starts its clock, the next one replaces the scene,
    // and the switch follows in that frame.
    tick();
    tick();
    // Out of a transition: b is not entered again, and a (replaced) is exited and cleaned up once.
    EXPECT_EQ(director->getRunningScene(), b);
    // b's enter stands before the clear above, so a second one would show up here as an extra
    // entry.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit", "b:enterDone", "a:cleanup"}));
}

TEST_F(DirectorTest, TotalFramesCountsDrawnFramesOnly)
{
    tick();
    tick();
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->stopAnimation();
    tick();
    // A tick after stopAnimation runs the main loop without drawing, so it does not count.
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->startAnimation();
    director->restart();
    tick(); // the restart tick draws nothing
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->startAnimation();
    tick();
    EXPECT_EQ(director->getTotalFrames(), 3u);
}

TEST_F(DirectorTest, SettersStoreTheirValues)
{
    EXPECT_FALSE(director->isDisplayStats()); // "kite.display_fps" defaults to false
    director->setDisplayStats(true);
    EXPECT_TRUE(director->isDisplayStats());
    director->setNextDeltaTimeZero(true);
    EXPECT_TRUE(director->isNextDeltaTimeZero());
}

TEST_F(DirectorTest, PoolIsDrainedAfterEachFrame)
{
    auto* probe = Scene::create();
    // Nothing retains the scene, so the tick destroys it and probe must not be used afterwards.
    // That is why the last check looks at the size of the pool.
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(probe));
    tick();
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 0u);
}

TEST_F(DirectorTest, RestartSendsRestartEventToTheScriptEngine)
{
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    director->runWithScene(RecordingScene::create("a"));
    tick();
    director->restart();
    tick();
    ASSERT_FALSE(engine->eventKinds.empty());
    // Looks at the last event only; other kinds may have come before it.
    EXPECT_EQ(engine->eventKinds.back(), kRestartGame);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // A restart drops the running scene but keeps the director, unlike end().
    EXPECT_NE(Director::peekInstance(), nullptr);
}

// An action that records each step into a shared order list.
class OrderAction : public ActionInterval
{
public:
    // With a duration of 100 seconds the action cannot finish during the few short ticks of the
    // test.
    explicit OrderAction(std::vector<int>* order) : _order(order) { initWithDuration(100.f); }
    void step(float) override { _order->push_back(0); }
    OrderAction* clone() const override { return nullptr; }

private:
    std::vector<int>* _order;
};

TEST_F(DirectorTest, ActionManagerRunsBeforeOtherUpdates)
{
    std::vector<int> order;
    // The priority of -100 places this callback early among the scheduled ones, which makes it a
    // strict test for the action manager still coming first.
    director->getScheduler()->schedulePerFrame([&](float) { order.push_back(1); }, &order, -100, false);
    Node* target = Node::create();
    auto* action = new OrderAction(&order);
    director->getActionManager()->addAction(action, target, false);
    // Gives back the reference from new; the manager holds its own for as long as the action runs.
    action->release();
    tick();
    tick();
    director->getScheduler()->unscheduleUpdate(&order);
    director->getActionManager()->removeAllActionsFromTarget(target);
    // Two ticks, each with the action's 0 ahead of the callback's 1.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(DirectorTest, NotificationNodeIsVisitedEveryFrameWithTheIdentity)
{
    auto* scene = RecordingScene::create("a");
    director->runWithScene(scene);
    auto* probe = test::ProbeNode::create();
    probe->retain(); // the frames drain the pool
    probe->setPosition(5, 6);
    director->setNotificationNode(probe);
    tick();
    tick();
    EXPECT_EQ(probe->draws, 2);
    EXPECT_EQ(scene->renders, 2);
    // The node appears at exactly its own position, so it was visited with the identity as its
    // parent transform and nothing from the scene was added.
    EXPECT_FLOAT_EQ(probe->drawnAt().x, 5);
    EXPECT_FLOAT_EQ(probe->drawnAt().y, 6);
    director->setNotificationNode(nullptr);
    tick();
    // Passing null took the node out, and the third tick no longer draws it.
    EXPECT_EQ(probe->draws, 2);
    probe->release();
}

// The statistics labels draw from a texture: these tests run with the shared GL surface current.
class GlDirectorStatsTest : public test::GlTestFixture
{
protected:
    void SetUp() override
    {
        GlTestFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before anything touches GL.
        if (HasFatalFailure())
            return;
        // The state cache may still describe what an earlier test left on the shared surface, so
        // it is reset before the director draws.
        GL::invalidateStateCache();
        makeDirector();
    }
    void TearDown() override { shutdownEngine(); }
    // Kept apart from SetUp because one test shuts the engine down and makes a second director.
    // The counter micros runs on from where it was.
    void makeDirector()
    {
        director = Director::getInstance();
        Configuration::getInstance()->gatherGPUInfo();
        director->setTimeSource([this](Director::TimeValue& now) {
            now.seconds = micros / 1000000;
            now.microseconds = micros % 1000000;
            return true;
        });
        director->startAnimation();
    }
    void tick(double seconds = 1.0 / 60)
    {
        micros += static_cast<long long>(seconds * 1e6 + 0.5);
        director->mainLoop();
    }

    TestApplication app;
    Director* director = nullptr;
    long long micros = 1000000000LL;
};

// Reads the director's statistics labels.
struct StatsLabels : Director
{
    // The derived struct exists for access to the base's members; no object of it is made. Because
    // the member belongs to Director, &StatsLabels::_fpsLabel has a pointer-to-member type of
    // Director and works on the ordinary director through ->*.
    static LabelAtlas* Director::*fps() { return &StatsLabels::_fpsLabel; }
    static LabelAtlas* Director::*drawCalls() { return &StatsLabels::_drawCallsLabel; }
    static LabelAtlas* Director::*vertices() { return &StatsLabels::_vertexCountLabel; }
};

TEST_F(GlDirectorStatsTest, StatisticsLabelsChangeOnlyWhenTheirNumbersDo)
{
    director->setDisplayStats(true);
    tick(); // the first step after startAnimation is zero
    LabelAtlas* fps = director->*StatsLabels::fps();
    LabelAtlas* calls = director->*StatsLabels::drawCalls();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(director->*StatsLabels::vertices(), nullptr);
    EXPECT_EQ(fps->getString(), "00.0");

    // The frame-rate text is laid out again only after more than 0.1 s of frames.
    std::vector<int> fpsChanges;
    std::string lastFps = fps->getString();
    const std::string callsText = calls->getString();
    for (int frame = 2; frame <= 10; ++frame) {
        tick(0.04);
        if (fps->getString() != lastFps) {
            fpsChanges.push_back(frame);
            lastFps = fps->getString();
        }
        EXPECT_EQ(calls->getString(), callsText); // the count stays the same
    }
    // Frames 2, 3 and 4 add up 0.04, 0.08 and 0.12 seconds, and 0.12 is the first sum above 0.1.
    // The sum then starts again, giving 7 and 10.
    EXPECT_EQ(fpsChanges, (std::vector<int>{4, 7, 10}));
    float shownRate = 0, shownSeconds = 0;
    char tail = 0;
    // A result of 2 means both numbers were read and no character followed them; trailing text
    // would fill tail and give 3.
    EXPECT_EQ(std::sscanf(lastFps.c_str(), "%f / %f%c", &shownRate, &shownSeconds, &tail), 2) << lastFps;
    EXPECT_NE(lastFps.find('.'), std::string::npos) << lastFps;
    // Frames of 0.04 seconds mean 25 per second. The wide margin allows for the smoothing, which
    // has not settled after so few frames.
    EXPECT_NEAR(director->getFrameRate(), 25.f, 10.f);

    director->getRenderer()->addDrawnBatches(7); // no scene runs, so nothing resets the count
    tick(0.04);
    EXPECT_EQ(calls->getString(), "GL calls:     7");
    tick(0.04);
    EXPECT_EQ(calls->getString(), "GL calls:     7");
}

// What one director measured and showed is not where the next one starts: a long frame (a game
// stopped in a debugger) and a count shown before do not reach it.
TEST_F(GlDirectorStatsTest, StatisticsOfANewDirectorStartFromItsOwnFrames)
{
    director->setDisplayStats(true);
    tick();
    // One frame of 1000 seconds would weigh down the smoothed rate for a long time if it were
    // carried over to the next director.
    tick(1000);
    director->getRenderer()->addDrawnBatches(7);
    tick();
    ASSERT_EQ((director->*StatsLabels::drawCalls())->getString(), "GL calls:     7");
    shutdownEngine();

    makeDirector();
    director->setDisplayStats(true);
    tick();
    for (int frame = 2; frame <= 10; ++frame)
        tick(0.04);
    // A rate of 33 is about 0.03 seconds per frame, between the start value and the real frame
    // time. With the long frame carried over it would be close to zero.
    EXPECT_NEAR(director->getFrameRate(), 33.f, 1.f); // 0.016 s smoothed towards 0.04 s from the start
    director->getRenderer()->addDrawnBatches(7);
    tick(0.04);
    // The same count as before the shutdown is chosen on purpose. If the last number shown had
    // survived, it would look unchanged and the new label would keep its starting text.
    EXPECT_EQ((director->*StatsLabels::drawCalls())->getString(), "GL calls:     7");
}

TEST_F(GlDirectorStatsTest, StatisticsLabelsFollowTheContentScale)
{
    director->setDisplayStats(true);
    tick();
    director->getRenderer()->addDrawnBatches(3);
    tick();
    const std::string callsText = (director->*StatsLabels::drawCalls())->getString();

    director->setContentScaleFactor(2);
    tick(); // rebuilt with the texts they showed
    // Fetched after the tick, because the rebuild made new labels and earlier pointers would no
    // longer be valid.
    LabelAtlas* fps = director->*StatsLabels::fps();
    LabelAtlas* calls = director->*StatsLabels::drawCalls();
    LabelAtlas* vertices = director->*StatsLabels::vertices();
    EXPECT_EQ(calls->getString(), callsText);
    for (LabelAtlas* label : {fps, calls, vertices}) {
        // Half size cancels the content scale of 2, so the labels keep their size on screen.
        EXPECT_FLOAT_EQ(label->getScale(), 0.5f);
        EXPECT_TRUE(label->isIgnoreContentScaleFactor());
    }
    // The labels are stacked 11 apart from the bottom: frame rate, then calls, then vertices.
    EXPECT_FLOAT_EQ(fps->getPosition().y, 0);
    EXPECT_FLOAT_EQ(calls->getPosition().y, 11);
    EXPECT_FLOAT_EQ(vertices->getPosition().y, 22);

    // Switched off so that the restart does not lead to new labels being made in their place.
    director->setDisplayStats(false);
    director->restart();
    tick(); // the restart drops the labels
    EXPECT_EQ(director->*StatsLabels::fps(), nullptr);
}

TEST_F(DirectorTest, MatrixStacks)
{
    using T = MATRIX_STACK_TYPE;
    director->initMatrixStack();
    for (T type : {T::MATRIX_STACK_MODELVIEW, T::MATRIX_STACK_PROJECTION, T::MATRIX_STACK_TEXTURE})
        EXPECT_EQ(std::memcmp(director->getMatrix(type).m, Mat4::IDENTITY.m, sizeof(Mat4::IDENTITY.m)), 0);

    Mat4 shifted;
    // The translation sits in elements 12, 13 and 14, so m[13] is 2 for this matrix.
    Mat4::createTranslation(1, 2, 3, &shifted);
    director->loadMatrix(T::MATRIX_STACK_MODELVIEW, shifted);
    // Any other type reads the model-view top.
    EXPECT_FLOAT_EQ(director->getMatrix(static_cast<T>(7)).m[13], 2);

    Mat4 scaled;
    scaled.m[0] = 4;
    director->pushMatrix(T::MATRIX_STACK_PROJECTION);
    director->loadMatrix(T::MATRIX_STACK_PROJECTION, scaled);
    // The new matrix goes on the right: scaling by 4 after moving by 1 gives an x offset of 4. The
    // other order would give 1.
    director->multiplyMatrix(T::MATRIX_STACK_PROJECTION, shifted);
    EXPECT_FLOAT_EQ(director->getMatrix(T::MATRIX_STACK_PROJECTION).m[12], 4);
    director->popMatrix(T::MATRIX_STACK_PROJECTION);
    // The pop brings back the identity from below, untouched by the load and the multiplication.
    EXPECT_FLOAT_EQ(director->getMatrix(T::MATRIX_STACK_PROJECTION).m[0], 1);

    // The old-style functions work on the model-view stack.
    ktGLPushMatrix();
    ktGLTranslatef(10, 0, 0);
    // The offset of 10 is added to the 1 already in the pushed copy.
    EXPECT_FLOAT_EQ(director->getMatrix(T::MATRIX_STACK_MODELVIEW).m[12], 11);
    ktGLLoadMatrix(&scaled);
    ktGLLoadMatrix(nullptr); // ignored
    EXPECT_FLOAT_EQ(director->getMatrix(T::MATRIX_STACK_MODELVIEW).m[0], 4);
    ktGLPopMatrix();
    // The matrix loaded by hand went with the popped level, and the first translation shows again.
    EXPECT_FLOAT_EQ(director->getMatrix(T::MATRIX_STACK_MODELVIEW).m[12], 1);
}

TEST_F(DirectorTest, CustomProjectionKeepsTheMatricesAndStillTellsListeners)
{
    director->getEventDispatcher()->setEnabled(true);
    int heard = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                           [&](EventCustom*) { ++heard; });
    Mat4 marked;
    // The mark stands for a projection set by the user; a setProjection that loaded a matrix of
    // its own would wipe it out.
    marked.m[5] = 9;
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, marked);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_FLOAT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m[5], 9);
}

TEST_F(DirectorTest, ConversionsWithoutAViewGiveZero)
{
    EXPECT_FLOAT_EQ(director->convertToGL(Vec2(10, 10)).x, 0);
    EXPECT_FLOAT_EQ(director->convertToUI(Vec2(10, 10)).y, 0);
    director->purgeCachedData(); // nothing to purge without a view
}

class DirectorCachesTest : public test::SceneGraphTest
{
};

// The caches the director resets belong to it: their getInstance() makes the director when there
// is none, a restart leaves fresh ones behind, and they go with the director.
TEST_F(DirectorCachesTest, TheCachesLiveAndDieWithTheDirector)
{
    // The test means something only when no director exists beforehand, as the next call is
    // supposed to make one.
    ASSERT_EQ(Director::peekInstance(), nullptr);
    AnimationCache* animations = AnimationCache::getInstance();
    ASSERT_NE(animations, nullptr);
    Director* director = Director::peekInstance();
    ASSERT_NE(director, nullptr);
    // The name lets the test tell the old cache from a new one after the restart, where comparing
    // addresses could mislead if memory is reused.
    animations->addAnimation(Animation::create(), "walk");
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(SpriteFrameCache::peekInstance(), frames);
    EXPECT_NE(GLProgramStateCache::getInstance(), nullptr);

    director->restart();
    director->mainLoop();
    ASSERT_EQ(Director::peekInstance(), director);
    // peekInstance does not make a cache, so null shows that the restart dropped the old one.
    EXPECT_EQ(SpriteFrameCache::peekInstance(), nullptr);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);

    // Made again so that there is a cache for the director's end to take away.
    ASSERT_NE(SpriteFrameCache::getInstance(), nullptr);
    director->end();
    director->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(SpriteFrameCache::peekInstance(), nullptr);
}

TEST(DirectorCallerTest, IntervalToFrameSlots)
{
    // One slot is a sixtieth of a second, so 0.25 seconds gives 0.25 * 60 = 15 slots.
    const std::pair<double, int> cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {1.0, 60}};
    for (auto [seconds, slots] : cases)
        EXPECT_EQ(DirectorCaller::slotsForInterval(seconds), slots) << seconds;
}

TEST(DirectorCallerTest, SettingTheIntervalReplacesTheLink)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    uint64_t before = caller->getLinkGeneration();
    caller->setAnimationInterval(1.0 / 60);
    caller->setAnimationInterval(1.0 / 30);
    EXPECT_TRUE(caller->isLinkActive());
    // Each of the two calls replaces the link, which moves the generation on by one.
    EXPECT_EQ(caller->getLinkGeneration(), before + 2);
    EXPECT_EQ(caller->getInterval(), 2);
    caller->stopMainLoop();
    EXPECT_FALSE(caller->isLinkActive());
    // Drops the shared instance so that the interval and link state set here do not reach a later
    // test.
    DirectorCaller::destroy();
}

} // namespace

namespace {

// Start times of runLoop's ticks on a clock of the test's own, when each tick takes the given time.
std::vector<int64_t> tickStarts(int interval, const std::vector<int64_t>& durations)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    int64_t clock = 1000;
    std::vector<int64_t> starts;
    // Waiting is simulated by moving the clock to the requested time. The max keeps it from
    // running backwards when that time has already passed.
    caller->setClock([&clock] { return clock; }, [&clock](int64_t until) { clock = std::max(clock, until); });
    caller->setInterval(interval);
    caller->stopMainLoop();
    caller->setTickHook([&] {
        // The loop gets one tick more than there are durations; that tick just quits, so it is not
        // recorded.
        if (starts.size() == durations.size()) {
            caller->quit();
            return;
        }
        starts.push_back(clock - 1000);
        // Moving the clock stands for the time the tick takes. The index is that of the tick
        // recorded on the line above.
        clock += durations[starts.size() - 1];
    });
    caller->runLoop();
    // The hook and the clock functions refer to locals of this function, while the caller outlives
    // it, so both are taken out before returning.
    caller->setTickHook(nullptr);
    caller->setClock(nullptr, nullptr);
    return starts;
}

TEST_F(DirectorTest, DisplayLinkFollowsAnOverrunTickAtOnceWithoutCatchingUp)
{
    // The length of one slot in nanoseconds, cut to a whole number.
    constexpr int64_t S = 1000000000LL / DirectorCaller::kSlotsPerSecond;
    constexpr int64_t ms = 1000000;
    struct Case
    {
        const char* name;
        int interval;
        std::vector<int64_t> durations;
        std::vector<int64_t> starts;
    };
    // The next start is the later of the last start plus the interval and the end of the tick. A
    // 25 ms tick passes its slot, so the next one starts at 25 ms and the one after at 25 ms + S,
    // counted from the late start and not from the old grid. With two slots, the 40 ms tick begun
    // at 2 * S is followed at 2 * S + 40 ms, then another 2 * S later.
    const Case cases[] = {
        {"short ticks keep the slots", 1, {5 * ms, 5 * ms, 5 * ms}, {0, S, 2 * S}},
        {"a tick of exactly one slot", 1, {S, 5 * ms, 5 * ms}, {0, S, 2 * S}},
        {"one and a half slots, then short", 1, {25 * ms, 5 * ms, 5 * ms}, {0, 25 * ms, 25 * ms + S}},
        {"three slots, then short: no burst", 1, {3 * S, 5 * ms, 5 * ms, 5 * ms}, {0, 3 * S, 4 * S, 5 * S}},
        {"a long stall", 1, {40 * S, 5 * ms, 5 * ms}, {0, 40 * S, 41 * S}},
        {"every tick too long", 1, {20 * ms, 20 * ms, 20 * ms}, {0, 20 * ms, 40 * ms}},
        {"interval of two slots", 2, {5 * ms, 40 * ms, 5 * ms, 5 * ms}, {0, 2 * S, 2 * S + 40 * ms, 4 * S + 40 * ms}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tickStarts(c.interval, c.durations), c.starts) << c.name;
    DirectorCaller::destroy();
}

} // namespace
