/*
 * Runs scene transitions in a small headless window with a clock that moves when the test says so,
 * then checks lifecycle calls, pixels and final node state. ColourScene fills the window with one
 * colour and writes its calls to a log, so order can be compared as text and colour tells which
 * scene is seen. The usual path is runScene for the old scene, enter for the transition, frame for
 * exact points in time and runUntil for the hand-over. A second, parameterised fixture checks grid
 * sizes for several window shapes.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/ActionComposite.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/GridBase.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "2d/TransitionPageTurn.h"
#include "2d/TransitionProgress.h"
#include "2d/TransitionScene.h"
#include "2d/Transitions.h"
#include "base/Scheduler.h"
#include "runtime/EventDispatcher.h"
#include "support/LogCapture.h"

using namespace kite;

namespace {

using Pixel = std::vector<unsigned char>;

// Points at the log of the running test and is null outside it. Scenes may outlive the test body,
// so they must not keep a reference to the fixture.
std::vector<std::string>* s_log = nullptr;

// A scene of one colour (optionally a second colour over its lower half) that records its
// lifecycle calls.
class ColourScene : public Scene
{
public:
    static ColourScene* create(const std::string& name, const Color4B& colour,
                               const Color4B& lowerHalf = Color4B(0, 0, 0, 0))
    {
        // The constructor is private, so scenes are made here and init has run before children are
        // added.
        auto* s = ktCreate(new ColourScene(name), [](ColourScene* made) { return made->init(); });
        if (!s)
            return nullptr;
        s->layer = LayerColor::create(colour);
        s->addChild(s->layer);
        // An alpha of 0 means no second colour. The extra layer is added last, so it covers the
        // lower part of the first one.
        if (lowerHalf.a != 0) {
            const Size win = Director::getInstance()->getWinSize();
            s->addChild(LayerColor::create(lowerHalf, win.width, win.height / 2));
        }
        return s;
    }
    void onEnter() override
    {
        // The base class runs first here and in the other overrides, so an entry in the log means
        // that the step has been done, not just begun.
        Scene::onEnter();
        record("enter");
    }
    void onEnterTransitionDidFinish() override
    {
        Scene::onEnterTransitionDidFinish();
        record("enterDone");
    }
    void onExitTransitionDidStart() override
    {
        Scene::onExitTransitionDidStart();
        record("exitStart");
    }
    void onExit() override
    {
        Scene::onExit();
        record("exit");
    }
    void cleanup() override
    {
        Scene::cleanup();
        record("cleanup");
    }

    // Not retained separately: it is a child of the scene and lives as long as it stays one.
    // Public so that a test can recolour a live scene.
    LayerColor* layer = nullptr;

private:
    explicit ColourScene(std::string name) : _name(std::move(name)) {}
    void record(const char* what)
    {
        // Without a running test there is no log, and the call is simply not recorded.
        if (s_log)
            s_log->push_back(_name + ":" + what);
    }
    std::string _name;
};

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// A 96 x 64 window and a clock the test moves.
class GlTransitionTest : public test::HeadlessDirectorFixture
{
protected:
    // Pixel positions in the tests assume this size, with the middle at (48, 32).
    GlTransitionTest() : HeadlessDirectorFixture("transitions", 96, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this one has to
        // stop by itself before touching the director.
        if (HasFatalFailure())
            return;
        s_log = &log;
        useTestClock();
    }
    void TearDown() override
    {
        // Cleared before the director is taken down, so that scenes leaving at that point write
        // nothing.
        s_log = nullptr;
        HeadlessDirectorFixture::TearDown();
    }
    // Moves the clock by dt seconds and then runs one turn of the main loop. A dt of 0 still
    // handles scene switches and draws, without moving any action forward.
    void frame(float dt)
    {
        // Adding 0.5 rounds to the nearest microsecond, so 0.05 becomes 50000 even though the
        // float is not exact.
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
    // Starts a scene and lets it settle.
    ColourScene* runScene(const std::string& name, const Color4B& colour, const Color4B& lowerHalf = Color4B())
    {
        ColourScene* s = ColourScene::create(name, colour, lowerHalf);
        director->runWithScene(s);
        // One frame without time lets the director make the scene the running one.
        frame(0.f);
        return s;
    }
    // Installs a transition; its actions then move by the given steps: the first frame after the
    // switch starts their clocks, each later one advances them by its step.
    void enter(Scene* transition, bool push = false)
    {
        // Stops this helper when a transition was refused; the calling test itself goes on.
        ASSERT_NE(transition, nullptr);
        if (push)
            director->pushScene(transition);
        else
            director->replaceScene(transition);
        // Neither frame moves time, so the caller's next frame(0.5f) lands at exactly half of a
        // one-second transition.
        frame(0.f);
        frame(0.f);
    }
    // Frames of the given step until the scene runs (or a limit passes).
    void runUntil(Scene* scene, float dt = 0.05f)
    {
        // The limit turns a transition that never ends into a failure instead of a hang. At the
        // default step, 200 frames are 10 seconds.
        for (int i = 0; i < 200 && director->getRunningScene() != scene; ++i)
            frame(dt);
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    // Each channel may be off by the tolerance, since blending and rounding are not exact to the
    // last unit.
    static void expectPixel(const Pixel& p, int r, int g, int b, const char* what, int tolerance = 3)
    {
        EXPECT_NEAR(p[0], r, tolerance) << what;
        EXPECT_NEAR(p[1], g, tolerance) << what;
        EXPECT_NEAR(p[2], b, tolerance) << what;
    }

    std::vector<std::string> log;
};

TEST_F(GlTransitionTest, ReplaceSendsEachCallOnceInOrder)
{
    runScene("a", kRed);
    // Drops the entries from starting "a", so the lists below hold the transition's calls alone.
    log.clear();
    ColourScene* b = ColourScene::create("b", kGreen);
    enter(TransitionMoveInL::create(0.2f, b));
    // While the transition runs, the old scene has been told that it is leaving but has not exited
    // yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:enter"}));
    runUntil(b);
    // The cleanup comes last, and it comes because a replaced scene is not needed again.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:enter", "a:exit", "b:enterDone", "a:cleanup"}));
    EXPECT_TRUE(b->isVisible());
    // The move shifted the scene, so its exact resting place is checked too.
    EXPECT_TRUE(b->getPosition().equals(Vec2::ZERO));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    frame(0.f);
    expectPixel(pixelAt(10, 10), 0, 255, 0, "the new scene");
}

TEST_F(GlTransitionTest, PushKeepsTheOutgoingSceneForThePop)
{
    ColourScene* a = runScene("a", kRed);
    // An endless action serves as a marker: cleanup would stop it, so finding it later proves that
    // cleanup did not run.
    a->runAction(RepeatForever::create(DelayTime::create(1)));
    log.clear();
    ColourScene* b = ColourScene::create("b", kGreen);
    enter(TransitionRotoZoom::create(0.2f, b), true);
    runUntil(b);
    // The same calls as for a replace, but without the cleanup of "a", which stays on the stack
    // beneath.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:enter", "a:exit", "b:enterDone"}));
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(a), 1u) << "not cleaned up";

    log.clear();
    director->popScene();
    frame(0.f);
    // The pop uses no transition, so "a" enters and finishes entering in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:enterDone"}));
    // The roto-zoom spun and shrank it; the hand-over put it back.
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->getPosition().equals(Vec2::ZERO));
    EXPECT_FLOAT_EQ(a->getScale(), 1.f);
    EXPECT_FLOAT_EQ(a->getRotation(), 0.f);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(a), 1u);
}

TEST_F(GlTransitionTest, TransitionToTheRunningOrANullSceneIsRefused)
{
    ColourScene* a = runScene("a", kRed);
    // Must exist before the calls below, since it collects what is logged during its lifetime.
    test::LogCapture captured;
    EXPECT_EQ(TransitionFade::create(0.5f, a), nullptr);
    EXPECT_EQ(TransitionScene::create(0.5f, nullptr), nullptr);
    // The page turn has an extra argument and its own way in, and it has to refuse just the same.
    EXPECT_EQ(TransitionPageTurn::create(0.5f, a, false), nullptr);
    EXPECT_TRUE(captured.contains("refused the running scene"));
    EXPECT_TRUE(captured.contains("refused a null incoming scene"));
}

TEST_F(GlTransitionTest, WithoutARunningSceneTheInSceneEntersOnce)
{
    ColourScene* b = ColourScene::create("b", kGreen);
    TransitionFade* fade = TransitionFade::create(0.2f, b);
    ASSERT_NE(fade, nullptr);
    // The director lets go of the transition after the hand-over, so the test holds it in order to
    // look at its children afterwards.
    fade->retain();
    director->runWithScene(fade);
    frame(0.f);
    runUntil(b);
    // With no old scene to leave, the new one must still enter exactly once, although it is first
    // shown inside the transition and then by itself.
    EXPECT_EQ(log, (std::vector<std::string>{"b:enter", "b:enterDone"}));
    EXPECT_EQ(fade->getChildByTag(static_cast<int>(0xFADEFADE)), nullptr) << "the fade layer is gone";
    fade->release();
}

TEST_F(GlTransitionTest, EventsAreOffWhileTheTransitionRuns)
{
    runScene("a", kRed);
    // Switched off beforehand to show that the transition does not restore the earlier state: it
    // turns events on when it ends.
    director->getEventDispatcher()->setEnabled(false);
    ColourScene* b = ColourScene::create("b", kGreen);
    TransitionScene* plain = TransitionScene::create(1, b);
    enter(plain);
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    // A plain transition runs nothing itself: it shows both scenes, the incoming one on top.
    for (int i = 0; i < 5; ++i)
        frame(1.f);
    // Five seconds have passed in a transition of one second, yet it is still running; someone has
    // to call finish.
    EXPECT_EQ(director->getRunningScene(), plain);
    expectPixel(pixelAt(10, 10), 0, 255, 0, "in over out");
    plain->finish();
    // The hand-over takes more than one turn of the loop, hence two frames.
    frame(0.f);
    frame(0.f);
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled()) << "on after, though it was off before";
}

TEST_F(GlTransitionTest, FadeGoesThroughTheColourAtHalfTime)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    // Black as the middle colour makes the cover's strength readable from how dark a pixel is.
    TransitionFade* fade = TransitionFade::create(1.f, b, Color3B(0, 0, 0));
    fade->retain();
    enter(fade);
    // The cover needs half of the second to become opaque. After a quarter it is at 50 percent,
    // and 255 halves to about 128.
    frame(0.25f);
    expectPixel(pixelAt(48, 32), 128, 0, 0, "a quarter: half covered out scene", 4);
    frame(0.25f);
    expectPixel(pixelAt(48, 32), 0, 0, 0, "half: fully covered");
    frame(0.25f);
    // The scenes have been swapped behind the opaque cover, so the green seen through it now
    // belongs to the new one.
    expectPixel(pixelAt(48, 32), 0, 128, 0, "three quarters: half covered in scene", 4);
    runUntil(b);
    // The colour layer must be taken off at the end, even though the transition itself is still
    // held.
    EXPECT_EQ(fade->getChildByTag(static_cast<int>(0xFADEFADE)), nullptr);
    fade->release();
}

TEST_F(GlTransitionTest, SlideAtHalfTimeShowsBothScenesSideBySide)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    enter(TransitionSlideInL::create(1.f, b));
    frame(0.5f);
    // Eased: sqrt(0.5) of the way, so the seam is at 0.707 x 95.5 = 67.5 points.
    expectPixel(pixelAt(30, 32), 0, 255, 0, "the incoming scene on the left");
    expectPixel(pixelAt(80, 32), 255, 0, 0, "the outgoing scene on the right");
    // 64 and 71 lie about 3.5 pixels on either side of the seam, so a linear slide, with its seam
    // near 48, would fail here.
    expectPixel(pixelAt(64, 32), 0, 255, 0, "left of the seam");
    expectPixel(pixelAt(71, 32), 255, 0, 0, "right of the seam");
    runUntil(b);
    EXPECT_TRUE(b->getPosition().equals(Vec2::ZERO));
}

TEST_F(GlTransitionTest, ProgressWipeAtHalfShowsHalfOfTheOldPicture)
{
    // The old scene is red with a blue lower half, so a picture upside down would show.
    runScene("a", kRed, kBlue);
    ColourScene* b = ColourScene::create("b", kGreen);
    TransitionProgressHorizontal* wipe = TransitionProgressHorizontal::create(1.f, b);
    // Held past the hand-over for the check that the picture's node has been removed.
    wipe->retain();
    enter(wipe);
    // At progress 0 nothing of the old picture may be missing yet.
    expectPixel(pixelAt(10, 10), 255, 0, 0, "the whole picture on the first frame");
    frame(0.5f);
    // x = 20 is in the half that has been wiped and x = 76 in the half that has not; the middle is
    // at 48.
    expectPixel(pixelAt(20, 10), 0, 255, 0, "the live new scene where the picture is gone");
    expectPixel(pixelAt(20, 54), 0, 255, 0, "the live new scene where the picture is gone");
    // Pixel rows are counted from the top, so y = 10 is the red upper half and y = 54 the blue
    // lower one.
    expectPixel(pixelAt(76, 10), 255, 0, 0, "the picture's upper half");
    expectPixel(pixelAt(76, 54), 0, 0, 255, "the picture's lower half");
    runUntil(b);
    EXPECT_EQ(wipe->getChildByTag(0xC001), nullptr);
    wipe->release();
}

TEST_F(GlTransitionTest, InOutGrowsThePictureOfTheNewSceneOverTheLiveOldOne)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    enter(TransitionProgressInOut::create(1.f, b));
    // Here the picture shows the new scene and starts at nothing, the reverse of the wipes that
    // take the old picture away.
    expectPixel(pixelAt(48, 32), 255, 0, 0, "nothing of the picture at first");
    frame(0.5f);
    expectPixel(pixelAt(48, 32), 0, 255, 0, "the picture in the middle");
    // The picture grows from the middle, so at half time the corner still belongs to the old
    // scene.
    expectPixel(pixelAt(2, 2), 255, 0, 0, "the live old scene at the edge");
    runUntil(b);
}

TEST_F(GlTransitionTest, CrossFadeBlendsTwoPicturesTakenOnce)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    enter(TransitionCrossFade::create(1.f, b));
    // Later changes of the live scenes are not seen.
    b->layer->setColor(Color3B(0, 0, 255));
    frame(0.5f);
    // Half red and half green with no blue: had the live scene been drawn, its new colour would
    // show up in the third channel.
    expectPixel(pixelAt(48, 32), 128, 128, 0, "half way", 4);
    runUntil(b);
    frame(0.f);
    // The recolouring was never lost, just hidden behind the picture.
    expectPixel(pixelAt(48, 32), 0, 0, 255, "the live scene again after the hand-over");
}

TEST_F(GlTransitionTest, TileTransitionsUncoverTheNewScene)
{
    // Each entry pairs a name for the failure trace with a function, so a transition is created
    // when its turn comes, while the right old scene is running.
    const std::vector<std::pair<const char*, std::function<TransitionScene*(Scene*)>>> cases = {
        {"TurnOffTiles", [](Scene* s) { return TransitionTurnOffTiles::create(1.f, s); }},
        {"FadeTR", [](Scene* s) { return TransitionFadeTR::create(1.f, s); }},
        {"FadeBL", [](Scene* s) { return TransitionFadeBL::create(1.f, s); }},
        {"FadeUp", [](Scene* s) { return TransitionFadeUp::create(1.f, s); }},
        {"FadeDown", [](Scene* s) { return TransitionFadeDown::create(1.f, s); }},
        {"SplitCols", [](Scene* s) { return TransitionSplitCols::create(1.f, s); }},
        {"SplitRows", [](Scene* s) { return TransitionSplitRows::create(1.f, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Nothing runs on the first pass, so the first scene has to be started; later passes
        // replace the scene that the case before left behind.
        director->getRunningScene() ? director->replaceScene(ColourScene::create("a", kRed))
                                    : director->runWithScene(ColourScene::create("a", kRed));
        frame(0.f);
        ColourScene* b = ColourScene::create("b", kGreen);
        enter(c.second(b));
        expectPixel(pixelAt(48, 32), 255, 0, 0, "the old scene at the start");
        runUntil(b, 0.1f);
        frame(0.f);
        expectPixel(pixelAt(48, 32), 0, 255, 0, "the new scene at the end");
        // A spot near the corner is checked as well, since tiles at the edge could be left
        // standing while the middle is already clear.
        expectPixel(pixelAt(2, 61), 0, 255, 0, "the new scene at the end");
    }
}

TEST_F(GlTransitionTest, EveryTransitionEndsWithTheNewSceneInPlace)
{
    using Make = std::function<TransitionScene*(Scene*)>;
    // These types leave their scenes moved, scaled, turned or hidden on the way, so they share one
    // check of the final state.
    const std::vector<std::pair<const char*, Make>> cases = {
        {"RotoZoom", [](Scene* s) { return TransitionRotoZoom::create(0.4f, s); }},
        {"JumpZoom", [](Scene* s) { return TransitionJumpZoom::create(0.4f, s); }},
        {"MoveInR", [](Scene* s) { return TransitionMoveInR::create(0.4f, s); }},
        {"MoveInT", [](Scene* s) { return TransitionMoveInT::create(0.4f, s); }},
        {"MoveInB", [](Scene* s) { return TransitionMoveInB::create(0.4f, s); }},
        {"SlideInR", [](Scene* s) { return TransitionSlideInR::create(0.4f, s); }},
        {"SlideInT", [](Scene* s) { return TransitionSlideInT::create(0.4f, s); }},
        {"SlideInB", [](Scene* s) { return TransitionSlideInB::create(0.4f, s); }},
        {"ShrinkGrow", [](Scene* s) { return TransitionShrinkGrow::create(0.4f, s); }},
        {"FlipX", [](Scene* s) { return TransitionFlipX::create(0.4f, s); }},
        {"FlipY", [](Scene* s) { return TransitionFlipY::create(0.4f, s); }},
        {"FlipAngular", [](Scene* s) { return TransitionFlipAngular::create(0.4f, s); }},
        {"ZoomFlipX", [](Scene* s) { return TransitionZoomFlipX::create(0.4f, s); }},
        {"ZoomFlipY", [](Scene* s) { return TransitionZoomFlipY::create(0.4f, s); }},
        {"ZoomFlipAngular",
         [](Scene* s) { return TransitionZoomFlipAngular::create(0.4f, s, TransitionScene::Orientation::LEFT_OVER); }},
        {"RadialCCW", [](Scene* s) { return TransitionProgressRadialCCW::create(0.4f, s); }},
        {"RadialCW", [](Scene* s) { return TransitionProgressRadialCW::create(0.4f, s); }},
        {"Vertical", [](Scene* s) { return TransitionProgressVertical::create(0.4f, s); }},
        {"OutIn", [](Scene* s) { return TransitionProgressOutIn::create(0.4f, s); }},
        {"PageTurn back", [](Scene* s) { return TransitionPageTurn::create(0.4f, s, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        director->getRunningScene() ? director->replaceScene(ColourScene::create("a", kRed))
                                    : director->runWithScene(ColourScene::create("a", kRed));
        frame(0.f);
        // Drops the calls made while the new "a" replaced the scene from the previous case.
        log.clear();
        ColourScene* b = ColourScene::create("b", kGreen);
        enter(c.second(b));
        runUntil(b, 0.05f);
        frame(0.f);
        // The order must be the same for all listed transitions, however they draw.
        EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "b:enter", "a:exit", "b:enterDone", "a:cleanup"}));
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->getPosition().equals(Vec2::ZERO));
        // A zoom or flip that ends a step early would leave a scale or angle just off its resting
        // value.
        EXPECT_FLOAT_EQ(b->getScale(), 1.f);
        EXPECT_FLOAT_EQ(b->getRotation(), 0.f);
        expectPixel(pixelAt(48, 32), 0, 255, 0, "the new scene");
        expectPixel(pixelAt(1, 1), 0, 255, 0, "the new scene");
    }
}

TEST_F(GlTransitionTest, PageTurnCurlsTheOldSceneAwayFromTheCorner)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    // False turns the old scene's page away; with true the page of the new scene would turn in.
    enter(TransitionPageTurn::create(1.f, b, false));
    expectPixel(pixelAt(90, 60), 255, 0, 0, "flat page at first");
    frame(0.6f);
    // The page turns from the corner towards the left edge, so at 0.6 the two sides of the window
    // show different scenes.
    expectPixel(pixelAt(2, 32), 255, 0, 0, "the hinge side still covered");
    expectPixel(pixelAt(92, 60), 0, 255, 0, "the corner turned away shows the new scene");
    runUntil(b);
}

TEST_F(GlTransitionTest, WithoutAPictureTheTransitionHandsOverAtOnce)
{
    runScene("a", kRed);
    // A scale that leaves no whole pixel: no render texture can be made.
    director->setContentScaleFactor(0.001f);
    // With a scale of 0.001 the 96 points of width come to 0.096 pixels. The long duration of 5
    // seconds makes sure that no ordinary ending can pass for the immediate one.
    const std::vector<std::pair<const char*, std::function<TransitionScene*(Scene*)>>> cases = {
        {"CrossFade", [](Scene* s) { return TransitionCrossFade::create(5.f, s); }},
        {"RadialCW", [](Scene* s) { return TransitionProgressRadialCW::create(5.f, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        test::LogCapture captured;
        ColourScene* b = ColourScene::create("b", kGreen);
        director->replaceScene(c.second(b));
        // No time passes: only an immediate hand-over reaches the new scene.
        runUntil(b, 0.f);
        // The failure to make the picture is reported in the log, not passed over in silence.
        EXPECT_TRUE(captured.contains("RenderTexture"));
    }
    // Put back before the pixel check below, which needs the normal scale.
    director->setContentScaleFactor(1.f);

    // A plain progress transition has no node to run the wipe: it hands over at once too.
    ColourScene* c = ColourScene::create("c", kBlue);
    director->replaceScene(TransitionProgress::create(5.f, c));
    runUntil(c, 0.f);
    frame(0.f);
    expectPixel(pixelAt(48, 32), 0, 0, 255, "the new scene");
}

TEST_F(GlTransitionTest, FlipHidesTheIncomingSceneUntilHalfTime)
{
    runScene("a", kRed);
    ColourScene* b = ColourScene::create("b", kGreen);
    // Flips hide the incoming scene until half time.
    enter(TransitionFlipX::create(1.f, b));
    // Visibility is read from the node itself, since halfway through a flip a pixel says little.
    EXPECT_FALSE(b->isVisible());
    frame(0.25f);
    EXPECT_FALSE(b->isVisible());
    // 0.25 + 0.3 = 0.55, just past the middle, where the scenes change places.
    frame(0.3f);
    EXPECT_TRUE(b->isVisible());
    runUntil(b);
}

} // namespace

namespace {

// Transitions that show what they chose.
class FadeTRProbe : public TransitionFadeTR
{
public:
    static FadeTRProbe* create(float t, Scene* scene)
    {
        // The inherited create would make a plain TransitionFadeTR, so the probe builds itself and
        // runs the same initialisation.
        return ktCreate(new FadeTRProbe(), [&](FadeTRProbe* p) { return p->initWithDuration(t, scene); });
    }
    ActionInterval* actionWithSize(const Size& size) override
    {
        // Notes the size that the transition asks for and passes it on, so the effect itself is
        // unchanged.
        tiles = size;
        return TransitionFadeTR::actionWithSize(size);
    }
    // Opens up the inherited node that stands in for the outgoing scene, so a test can ask what it
    // points at.
    NodeGrid* proxy() const { return _outSceneProxy; }
    Size tiles;
};

class PageTurnProbe : public TransitionPageTurn
{
public:
    static PageTurnProbe* create(float t, Scene* scene, bool back)
    {
        return ktCreate(new PageTurnProbe(), [&](PageTurnProbe* p) { return p->initWithDuration(t, scene, back); });
    }
    // Which of the two carries the grid depends on the direction: the incoming one when turning
    // back, the outgoing one otherwise.
    NodeGrid* inProxy() const { return _inSceneProxy; }
    NodeGrid* outProxy() const { return _outSceneProxy; }
};

// A window size with the grids expected for it: tiles for the fade, page for the page turn.
struct WindowCase
{
    int width, height;
    Size tiles, page;
};

class GlTransitionWindowTest : public test::HeadlessDirectorFixture, public ::testing::WithParamInterface<WindowCase>
{
protected:
    // The parameter is already set when the fixture is constructed, so the window can be opened at
    // its size.
    GlTransitionWindowTest() : HeadlessDirectorFixture("transition-window", GetParam().width, GetParam().height) {}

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
    void runUntil(Scene* scene)
    {
        // 100 steps of 0.1 give a limit of 10 seconds, far beyond the 0.3 seconds used below.
        for (int i = 0; i < 100 && director->getRunningScene() != scene; ++i)
            frame(0.1f);
        ASSERT_EQ(director->getRunningScene(), scene);
    }
};

TEST_P(GlTransitionWindowTest, GridsFollowTheWindowAndProxiesLetGo)
{
    Scene* a = Scene::create();
    director->runWithScene(a);
    frame(0);

    Scene* b = Scene::create();
    FadeTRProbe* fade = FadeTRProbe::create(0.3f, b);
    // The probe is read after the director has dropped it, so the test keeps its own reference
    // until release.
    fade->retain();
    director->replaceScene(fade);
    frame(0);
    EXPECT_EQ(fade->tiles.width, GetParam().tiles.width);
    EXPECT_EQ(fade->tiles.height, GetParam().tiles.height);
    EXPECT_EQ(fade->proxy()->getTarget(), a);
    runUntil(b);
    EXPECT_EQ(fade->proxy()->getTarget(), nullptr);
    fade->release();

    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "backwards" : "forwards");
        // Each pass starts from the scene that the pass before ended on.
        Scene* from = director->getRunningScene();
        Scene* to = Scene::create();
        PageTurnProbe* turn = PageTurnProbe::create(0.3f, to, back);
        turn->retain();
        director->replaceScene(turn);
        frame(0);
        frame(0);
        NodeGrid* turning = back ? turn->inProxy() : turn->outProxy();
        ASSERT_NE(turning->getGrid(), nullptr);
        EXPECT_EQ(turning->getGrid()->getGridSize().width, GetParam().page.width);
        EXPECT_EQ(turning->getGrid()->getGridSize().height, GetParam().page.height);
        EXPECT_EQ(turn->outProxy()->getTarget(), from);
        EXPECT_EQ(turn->inProxy()->getTarget(), to);
        runUntil(to);
        EXPECT_EQ(turn->inProxy()->getTarget(), nullptr);
        EXPECT_EQ(turn->outProxy()->getTarget(), nullptr);
        // The grid can still be reached because the transition is held; it has to be switched off
        // so that nothing is bent any more.
        EXPECT_FALSE(turning->getGrid()->isActive()) << "the grid stopped at the end";
        turn->release();
    }
}

// The fade keeps 12 rows and takes 12 x width / height columns: 1024 x 768 gives 16, 768 x 1024
// gives 9. The page is 16 x 12 when the window is wider than high and 12 x 16 otherwise; the
// square window shows that equal sides count as not wider.
INSTANTIATE_TEST_SUITE_P(GlTransitionWindows, GlTransitionWindowTest,
                         ::testing::Values(WindowCase{1024, 768, Size(16, 12), Size(16, 12)},
                                           WindowCase{768, 1024, Size(9, 12), Size(12, 16)},
                                           WindowCase{640, 640, Size(12, 12), Size(12, 16)}),
                         [](const auto& info) {
                             // Test names allow letters, digits and underscores, so the sizes are
                             // joined with an "x".
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
