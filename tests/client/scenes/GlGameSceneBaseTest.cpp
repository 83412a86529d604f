/*
 * Runs game scenes on a headless director with a Lua engine and the application facade, and
 * follows them from creation by class name to replacement by the next scene. The fixture makes a
 * ProbeScene through its runtime record and hands it to a MainMediator; registering that mediator
 * and running one main loop puts the scene's stage up. What happens on entering and leaving is
 * seen through a Lua handler on BexaApp, through notifications and through a count of memory
 * warnings. The facade is shared by key, so tests must take their mediators out and teardown
 * deletes it.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <typeinfo>
#include <vector>

#include "lua.hpp"

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "client/mvc/MvcTestSupport.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/BexaApp.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "game/loadDataCompleteParam.h"
#include "game/uiOperatorParam.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "runtime/EventDispatcher.h"
#include "scenes/GameSceneBase.h"

using namespace kite;

namespace {

using Mvc::Interfaces::INotification;
using Mvc::test::Log;
using Mvc::test::TestMediator;

// A scene class that can be made by name.
class ProbeScene : public GameSceneBase
{
public:
    static RuntimeScene classProbeScene;
    // The object goes to the autorelease pool only after init has succeeded; one that fails is
    // deleted here, and the caller gets null.
    static GameSceneView* createScene()
    {
        auto* scene = new ProbeScene();
        if (scene->init()) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }
    // Leads from an instance back to its record, and from there through baseClass to the record of
    // the base.
    RuntimeScene* getRuntimeScene() const override { return &classProbeScene; }
    // Counts the call and keeps the event's name, so a test can tell which scene was reached and
    // by what; "(none)" marks a call without an event.
    void onMemoryWarning(EventCustom* event) override
    {
        ++warnings;
        lastWarning = event ? event->getEventName() : "(none)";
    }

    int warnings = 0;
    std::string lastWarning;
};

// Gives the name that RuntimeScene::load looks for, the function that createObject runs and the
// record of the base class.
RuntimeScene ProbeScene::classProbeScene = {"ProbeScene", &ProbeScene::createScene, &GameSceneBase::classGameSceneBase,
                                            nullptr};
// Constructed during static initialisation, so the record is linked in before a test asks for
// "ProbeScene" by name.
GAME_SCENE_CLASSINIT s_linkProbeScene(&ProbeScene::classProbeScene);

class GlGameSceneBase : public test::HeadlessDirectorFixture
{
protected:
    // The view is 200 by 100; the expected positions and the pixels read in the tests follow from
    // that size.
    GlGameSceneBase() : HeadlessDirectorFixture("game-scene", 200, 100) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        tolua_TcpNetManual_open(L);
        // Appends the tag of each event to the global table events. The handler is tied to the
        // BexaApp object, so TearDown has to remove it from that same object.
        test::runLua(L,
                     "events = {} "
                     "ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), 'kt.Ref'),"
                     "  function(data) events[#events + 1] = data:getTag() end, 2)");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    }
    void TearDown() override
    {
        // The scene mediators go before the scenes.
        for (Mvc::Interfaces::IMediator* mediator : registered)
            delete facade->removeMediator(mediator->getMediatorName());
        // BexaApp is a shared instance, so the handler would stay on it after the test; it is
        // removed while the Lua engine it belongs to still runs.
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(BexaApp::getInstance()));
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        // Leaving the last scene talks to the facade (and would make it again).
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    }

    // Gives null when the name has no record or the scene's init failed. The scene is
    // autoreleased, so a test that reads it after it has left the stage must retain it.
    ProbeScene* makeScene()
    {
        RuntimeScene* record = RuntimeScene::load("ProbeScene");
        return record ? static_cast<ProbeScene*>(record->createObject()) : nullptr;
    }
    // Shows the scene through a scene mediator of its own, as a scene change does.
    MainMediator* show(ProbeScene* scene, const std::string& name)
    {
        // Registering the mediator hands the scene to the director, and the main loop carries the
        // change out, so the scene is running when this returns. The mediator is noted for
        // TearDown, which deletes it.
        auto* mediator = new MainMediator(name, static_cast<GameSceneBase*>(scene));
        facade->registerMediator(mediator);
        registered.push_back(mediator);
        director->mainLoop();
        return mediator;
    }
    // Gives the whole table as text, so one comparison covers the tags, their number and their
    // order.
    std::string events() { return test::dumpLua(L, "events"); }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    std::vector<Mvc::Interfaces::IMediator*> registered;
};

TEST_F(GlGameSceneBase, MadeByClassNameWithItsLayersOnAStageOfItsOwn)
{
    ProbeScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(typeid(*scene), typeid(ProbeScene));
    EXPECT_STREQ(scene->getRuntimeScene()->m_lpszClassName, "ProbeScene");
    EXPECT_EQ(scene->getRuntimeScene()->baseClass, &GameSceneBase::classGameSceneBase);

    ASSERT_NE(scene->getStage(), nullptr);
    // The scene is itself a node inside its stage, and the stage is what the director runs.
    EXPECT_EQ(scene->getParent(), scene->getStage());
    ASSERT_NE(scene->getBackground(), nullptr);
    EXPECT_EQ(scene->getBackground()->getParent(), scene);
    EXPECT_EQ(scene->getBackground()->getLocalZOrder(), 0);
    // The background sits at the middle of the 200 by 100 view, which is (100, 50).
    EXPECT_FLOAT_EQ(scene->getBackground()->getPosition().x, 100);
    EXPECT_FLOAT_EQ(scene->getBackground()->getPosition().y, 50);
    const LayerColor* layers[] = {scene->getUILayer(), scene->getTipLayer(), scene->getGuidLayer()};
    // The array lists the layers from bottom to top: UI, tip and guide have the z orders 1, 2 and
    // 3 above the background's 0.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(layers[i], nullptr);
        EXPECT_EQ(layers[i]->getParent(), scene);
        EXPECT_EQ(layers[i]->getLocalZOrder(), i + 1);
    }
    // The background and the three layers, so a fresh scene holds nothing else.
    EXPECT_EQ(scene->getChildrenCount(), 4);
}

TEST_F(GlGameSceneBase, SceneMediatorRunsTheFirstStageAndReplacesWithTheNext)
{
    ProbeScene* first = makeScene();
    ASSERT_NE(first, nullptr);
    show(first, "first");
    EXPECT_EQ(director->getRunningScene(), first->getStage());
    EXPECT_EQ(facade->getCurrentGameScene(), first);

    ProbeScene* second = makeScene();
    ASSERT_NE(second, nullptr);
    show(second, "second");
    EXPECT_EQ(director->getRunningScene(), second->getStage());
    EXPECT_EQ(facade->getCurrentGameScene(), second);
    // A tag is the class name with OnEnter or OnExit. Both scenes are of one class, so only the
    // order tells them apart: the first leaves before the second enters.
    EXPECT_EQ(events(), R"({[1]="ProbeSceneOnEnter",[2]="ProbeSceneOnExit",[3]="ProbeSceneOnEnter"})");
}

TEST_F(GlGameSceneBase, LeavingClosesTheBroadcastBarAndAnOpenAlert)
{
    Log log;
    std::vector<uiOperatorParam> operations;
    auto* watcher = new TestMediator("watcher", {CAppConsts::CLOSE_BROADCAST, CAppConsts::UI_OPERATOR}, &log);
    // The body is copied because it belongs to the sender and need not outlast the notification.
    watcher->onHandle = [&operations](const INotification& notification) {
        EXPECT_EQ(notification.getType(), "");
        if (notification.getName() == CAppConsts::UI_OPERATOR)
            operations.push_back(*static_cast<const uiOperatorParam*>(notification.getBody()));
    };
    facade->registerMediator(watcher);

    show(makeScene(), "first");
    show(makeScene(), "second"); // the first leaves without an alert open
    // The close deletes the alert's mediator.
    Mvc::Interfaces::IMediator* alert = new BaseMediator("Alert");
    facade->registerMediator(alert);
    show(makeScene(), "third"); // the second leaves with one
    EXPECT_FALSE(facade->hasMediator("Alert"));
    // The close has deleted the object, so from here on the pointer is only compared or looked up
    // and must not be followed.
    EXPECT_FALSE(BaseMediator::isLive(alert));

    // Two scenes have left, so the bar is closed twice, while the third is still on stage. The
    // single ui_operator comes last because an alert was registered only when the second scene
    // left.
    EXPECT_EQ(log,
              (Log{"watcher:register", "watcher:close_broadcast", "watcher:close_broadcast", "watcher:ui_operator"}));
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].op, UIOP_CLOSE);
    EXPECT_EQ(operations[0].mediator, alert);
    EXPECT_EQ(operations[0].layer, EUI_GUI);
    // The watcher writes to the local log and operations, and show did not note it for TearDown,
    // so it has to be removed and deleted before they go out of scope.
    delete facade->removeMediator("watcher");
}

TEST_F(GlGameSceneBase, MemoryWarningsReachTheSceneOnStageOnly)
{
    ProbeScene* first = makeScene();
    // This extra reference keeps the first scene alive after the second replaces it, as its count
    // is read once more at the end.
    first->retain();
    show(first, "first");
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->dispatchCustomEvent(GameSceneBase::MEMORY_WARNING_EVENT);
    EXPECT_EQ(first->warnings, 1);
    EXPECT_EQ(first->lastWarning, "_memory_warning_event_");

    // Leaving removes every listener of the name, other code's as well.
    int others = 0;
    dispatcher->addCustomEventListener(GameSceneBase::MEMORY_WARNING_EVENT, [&others](EventCustom*) { ++others; });
    ProbeScene* second = makeScene();
    second->retain();
    show(second, "second");
    // Of the first scene's listener, the test's own and the second scene's, only the last is still
    // there: the change removed the other two before the second scene added its own.
    dispatcher->dispatchCustomEvent(GameSceneBase::MEMORY_WARNING_EVENT);
    EXPECT_EQ(first->warnings, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(second->warnings, 1);
    first->release();
    second->release();
}

TEST_F(GlGameSceneBase, WidgetsTipsAndGuidesDrawInTheirLayersOrder)
{
    ProbeScene* scene = makeScene();
    MainMediator* mediator = show(scene, "main");
    const Size size = director->getWinSize();
    // The three bars start at the left edge and are 200, 100 and 50 wide. So x 20 lies under all
    // of them, x 80 under widget and tip, and x 180 under the widget alone.
    auto* widget = LayerColor::create(Color4B(255, 0, 0, 255), size.width, size.height);
    auto* tip = LayerColor::create(Color4B(0, 255, 0, 255), size.width / 2, size.height);
    auto* guide = LayerColor::create(Color4B(0, 0, 255, 255), size.width / 4, size.height);
    // Added in reverse: the layers, not the order of adding, decide what is on top.
    mediator->addGuide(guide);
    mediator->addTips(tip);
    mediator->addWidget(widget);
    EXPECT_EQ(widget->getParent(), scene->getUILayer());
    EXPECT_EQ(tip->getParent(), scene->getTipLayer());
    EXPECT_EQ(guide->getParent(), scene->getGuidLayer());
    // The pixels come from a drawn frame, so a loop has to run after each change before they are
    // read.
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(20, 50), (std::vector<unsigned char>{0, 0, 255, 255}));
    EXPECT_EQ(pixelFromBottom(80, 50), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(pixelFromBottom(180, 50), (std::vector<unsigned char>{255, 0, 0, 255}));

    // Removing a node from a layer that does not hold it leaves both alone.
    mediator->removeTips(widget);
    EXPECT_EQ(widget->getParent(), scene->getUILayer());
    EXPECT_EQ(scene->getTipLayer()->getChildrenCount(), 1);

    mediator->removeGuide(guide);
    mediator->removeTips(tip);
    director->mainLoop();
    // With guide and tip gone, the red widget shows at the place where the guide's blue was.
    EXPECT_EQ(pixelFromBottom(20, 50), (std::vector<unsigned char>{255, 0, 0, 255}));
    mediator->removeWidget(widget);
    EXPECT_EQ(scene->getUILayer()->getChildrenCount(), 0);
    director->mainLoop();
    // Red alone is enough here, as the widget gave 255 in that channel at this pixel.
    EXPECT_EQ(pixelFromBottom(180, 50)[0], 0);
}

TEST_F(GlGameSceneBase, LoadDataCompleteTakesTheLoadingViewOutOfTheUILayer)
{
    ProbeScene* scene = makeScene();
    show(scene, "main");
    auto* loading = LayerColor::create(Color4B(9, 9, 9, 255), 10, 10);
    auto* tip = LayerColor::create(Color4B(9, 9, 9, 255), 10, 10);
    scene->getUILayer()->addChild(loading);
    scene->getTipLayer()->addChild(tip);

    // The tip is not a child of the UI layer, so the command has to leave it in the tip layer.
    loadDataCompleteParam elsewhere{scene, tip};
    facade->sendNotification(CAppConsts::LOAD_DATA_COMPLETE, &elsewhere, "");
    EXPECT_EQ(tip->getParent(), scene->getTipLayer());

    // The facade's command observer came first, so a mediator interested in the same name runs
    // after the command has done its work.
    bool removedBeforeMediator = false;
    auto* watcher = new TestMediator("watcher", {CAppConsts::LOAD_DATA_COMPLETE});
    // Looks at the parent while the notification is still being delivered, which is what shows the
    // order of command and mediator.
    watcher->onHandle = [&](const INotification&) { removedBeforeMediator = loading->getParent() == nullptr; };
    facade->registerMediator(watcher);
    // Leaving the layer could drop the last reference to the view, and the watcher still asks for
    // its parent after that.
    loading->retain();
    loadDataCompleteParam param{scene, loading};
    facade->sendNotification(CAppConsts::LOAD_DATA_COMPLETE, &param, "");
    EXPECT_EQ(scene->getUILayer()->getChildrenCount(), 0);
    EXPECT_TRUE(removedBeforeMediator);
    loading->release();
    // The handler refers to locals of this test, so the watcher must be gone before they are, and
    // before the notification below.
    delete facade->removeMediator("watcher");
    // A notification without a body has to be passed over; there is nothing to compare, and
    // getting through the call is the check.
    facade->sendNotification(CAppConsts::LOAD_DATA_COMPLETE, nullptr, "");
}

} // namespace
