/*
 * Sends the notifications that operate panels, alerts and the broadcast bar, and checks three
 * results: which mediators are registered, which scene layer holds the panel, and which Lua hooks
 * ran in what order. The fixture puts a scene on stage behind a main mediator, because panels take
 * their layer from the current scene. Lua hooks write to the global table calls, so one expected
 * string covers a whole sequence. Search paths and the static panel records outlive a test, so
 * they are saved first and put back at the end.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "game/Alert.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/BasePanel.h"
#include "game/Broadcast.h"
#include "game/BroadcastProxy.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "game/uiOperatorParam.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "net/ProtocolUtils.h"
#include "platform/FileUtils.h"
#include "scenes/GameSceneBase.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

// A scene on stage through a scene mediator, a Lua engine whose panel hooks note their calls.
class GlPanelOperator : public test::HeadlessDirectorFixture
{
protected:
    GlPanelOperator() : HeadlessDirectorFixture("panels", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Saved before the fixture directories are added, so that TearDown can restore the whole
        // list in one step.
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/base/", true);
        // The message box reads the probe layout and the bar its own (it needs its text), both
        // without scripts: what they draw is not looked at here.
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/broadcast/");
        savedAlertLayout = Alert::classAlert.m_jsonFileName;
        savedBroadcastScript = Broadcast::classBroadcast.m_scriptFileName;
        // These records are static and shared by the process. They have to be changed before a box
        // or bar is created, since that is when the layout is needed.
        Alert::classAlert.m_jsonFileName = "ui/probe.json";
        Broadcast::classBroadcast.m_scriptFileName = "";
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        // Panels reach their scripts as "BasePanel" objects.
        tolua_TcpNetManual_open(L);
        // The hooks are globals found by name. An entry such as "1:p" is the operation number and
        // the mediator name; in the lists below 1 is open, 2 close, 3 hide, 4 show, 5 enable, 6
        // disable and 0 unknown.
        test::runLua(L, "calls = {}\n"
                        "function gFn_on_operate_panel(op, name) calls[#calls + 1] = op .. ':' .. name end\n"
                        "function message_box_content(kind, text) calls[#calls + 1] = 'box ' .. kind .. ' ' .. text "
                        "end\n"
                        "function tip_panel_open() calls[#calls + 1] = 'opened' end\n");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        auto* made = new GameSceneBase();
        ASSERT_TRUE(made->init());
        made->autorelease();
        scene = made;
        sceneMediator = new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene));
        facade->registerMediator(sceneMediator);
        // One frame is run so that the scene has been taken up before the test body starts.
        director->mainLoop();
    }
    void TearDown() override
    {
        // Names the tests may leave behind. They are removed while the scene mediator is still
        // registered, and each mediator is deleted here because removal merely hands it back.
        for (const char* name : {"p", "q", "Alert", "Broadcast"})
            if (facade->hasMediator(name))
                delete facade->removeMediator(name);
        // Removed without asking whether it is there, so a test that takes the main mediator away
        // has to register one again before it ends.
        delete facade->removeMediator("main_mediator");
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        Alert::classAlert.m_jsonFileName = savedAlertLayout;
        Broadcast::classBroadcast.m_scriptFileName = savedBroadcastScript;
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        // Purged after the paths are restored; otherwise a file name already resolved through the
        // fixture directories could be answered from the cache in a later test.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    void operate(UIOperator op, Mvc::Interfaces::IMediator* mediator, int layer = EUI_GUI)
    {
        uiOperatorParam param;
        param.op = op;
        param.mediator = mediator;
        // The layer comes in as a plain int so that a test can pass a number with no named layer,
        // such as 7.
        param.layer = static_cast<eUIType>(layer);
        facade->sendNotification(CAppConsts::UI_OPERATOR, &param, "");
    }
    std::string calls() { return test::dumpLua(L, "calls"); }
    void clearCalls() { test::runLua(L, "calls = {}"); }
    // A panel held by a plain mediator, as the scripts make them.
    // Held as the framework holds it: the address stays comparable after a close deletes it.
    Mvc::Interfaces::IMediator* panelMediator(const char* name, BasePanel** panel, const char* script = "tip_panel")
    {
        *panel = BasePanel::create("ui/probe.json", script);
        // The mediator is raw and belongs to the caller until a close or a removal ends its life.
        // The default script "tip_panel" makes opening call tip_panel_open, which leaves "opened"
        // in calls.
        return new BaseMediator(name, static_cast<BasePanel*>(*panel));
    }

    std::vector<std::string> savedSearchPaths;
    const char* savedAlertLayout = nullptr;
    const char* savedBroadcastScript = nullptr;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    GameSceneBase* scene = nullptr;
    MainMediator* sceneMediator = nullptr;
};

TEST_F(GlPanelOperator, OpenPutsThePanelOnTheChosenLayer)
{
    struct Row
    {
        int layer;
        // The expected parent is a function of the scene, because the layers belong to the scene
        // that SetUp made for this test.
        Node* (*parent)(GameSceneBase*);
    };
    // The last row has no layer of its own: 7 falls back to the UI layer, the same as EUI_GUI.
    const Row rows[] = {
        {EUI_BKG, [](GameSceneBase* s) -> Node* { return s->getBackground(); }},
        {EUI_GUI, [](GameSceneBase* s) -> Node* { return s->getUILayer(); }},
        {EUI_TIP, [](GameSceneBase* s) -> Node* { return s->getTipLayer(); }},
        {EUI_GUID, [](GameSceneBase* s) -> Node* { return s->getGuidLayer(); }},
        {7, [](GameSceneBase* s) -> Node* { return s->getUILayer(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layer);
        BasePanel* panel = nullptr;
        Mvc::Interfaces::IMediator* mediator = panelMediator("p", &panel);
        operate(UIOP_OPEN, mediator, row.layer);
        EXPECT_TRUE(facade->hasMediator("p"));
        EXPECT_EQ(panel->getParent(), row.parent(scene));
        // The panel's own open script runs before the general operate hook.
        EXPECT_EQ(calls(), R"({[1]="opened",[2]="1:p"})");
        clearCalls();
        // Closing unregisters and deletes the mediator, which is why each row makes a new one and
        // can use the name "p" again.
        operate(UIOP_CLOSE, mediator);
        EXPECT_FALSE(facade->hasMediator("p"));
        // After a close the hook gets an empty name, unlike the other operations.
        EXPECT_EQ(calls(), R"({[1]="2:"})");
        clearCalls();
    }
}

TEST_F(GlPanelOperator, ShowHideEnableAndDisableReachThePanel)
{
    BasePanel* panel = nullptr;
    Mvc::Interfaces::IMediator* mediator = panelMediator("p", &panel);
    operate(UIOP_OPEN, mediator, EUI_TIP);
    // Visibility and touch are switched on the root layout, so that is where the results are read.
    ui::Widget* root = panel->getRootLayout();
    operate(UIOP_HIDE, mediator);
    EXPECT_FALSE(root->isVisible());
    operate(UIOP_SHOW, mediator);
    EXPECT_TRUE(root->isVisible());
    operate(UIOP_DISENABLE, mediator);
    EXPECT_FALSE(root->isTouchEnabled());
    operate(UIOP_ENABLE, mediator);
    EXPECT_TRUE(root->isTouchEnabled());
    // An unknown operation leaves the panel alone but still reaches the Lua hook, with number 0.
    operate(UIOP_UNKNOW, mediator);
    EXPECT_EQ(calls(), R"({[1]="opened",[2]="1:p",[3]="3:p",[4]="4:p",[5]="6:p",[6]="5:p",[7]="0:p"})");
    // The later operations carried the default EUI_GUI, yet the panel stays on the tip layer: the
    // layer counts when opening.
    EXPECT_EQ(panel->getParent(), scene->getTipLayer());
}

// The first close deleted the mediator: a second close with the same pointer does not touch it,
// and leaves another mediator that has taken the name alone.
TEST_F(GlPanelOperator, ASecondCloseDoesNotTouchTheDeletedMediator)
{
    BasePanel* panel = nullptr;
    Mvc::Interfaces::IMediator* mediator = panelMediator("p", &panel);
    // Made while the first lives, so it cannot take its address.
    BasePanel* other = nullptr;
    Mvc::Interfaces::IMediator* successor = panelMediator("p", &other);
    operate(UIOP_OPEN, mediator);
    operate(UIOP_CLOSE, mediator);
    // The pointer is already stale here; it is passed as an address to look up and must not be
    // dereferenced.
    EXPECT_FALSE(BaseMediator::isLive(mediator));

    // The successor takes the name "p", so a close that went by name alone would hit the wrong
    // mediator.
    operate(UIOP_OPEN, successor);
    clearCalls();
    operate(UIOP_CLOSE, mediator);
    EXPECT_TRUE(facade->hasMediator("p"));
    EXPECT_EQ(&facade->retrieveMediator("p"), successor);
    EXPECT_EQ(other->getParent(), scene->getUILayer());
    // The stale close is still reported to the hook, although it changed nothing.
    EXPECT_EQ(calls(), R"({[1]="2:"})");
}

TEST_F(GlPanelOperator, ClosingANeverRegisteredMediatorClosesOnlyThePanel)
{
    BasePanel* panel = nullptr;
    Mvc::Interfaces::IMediator* mediator = panelMediator("q", &panel);
    // The close takes the panel off its layer, so this extra reference keeps it alive for the
    // checks that follow.
    panel->retain();
    // Opened directly and not through the notification, so calls gets "opened" but no "1:q".
    panel->open(scene->getUILayer());
    operate(UIOP_CLOSE, mediator);
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_TRUE(BaseMediator::isLive(mediator));
    EXPECT_EQ(calls(), R"({[1]="opened",[2]="2:"})");
    // The close left the unregistered mediator alive, so the test deletes it, before giving up its
    // hold on the panel.
    delete mediator;
    panel->release();
}

TEST_F(GlPanelOperator, OpenWithoutACurrentSceneOnlyRegisters)
{
    // Without the main mediator the facade has no current scene, though the scene object is still
    // there.
    delete facade->removeMediator("main_mediator");
    ASSERT_EQ(facade->getCurrentGameScene(), nullptr);
    BasePanel* panel = nullptr;
    Mvc::Interfaces::IMediator* mediator = panelMediator("p", &panel);
    // With no layer to hold it the panel gets no parent, so the test keeps it alive itself.
    panel->retain();
    operate(UIOP_OPEN, mediator);
    EXPECT_TRUE(facade->hasMediator("p"));
    EXPECT_EQ(panel->getParent(), nullptr);
    delete facade->removeMediator("p");
    panel->release();
    // Puts a main mediator back over the same scene, as TearDown expects to find one.
    sceneMediator = new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene));
    facade->registerMediator(sceneMediator);
}

TEST_F(GlPanelOperator, AlertsOpenOneBoxAndLaterOnesUpdateIt)
{
    // An alert without parameters is ignored, so no box is made.
    facade->sendNotification(CAppConsts::SHOW_ALERT, nullptr, "");
    EXPECT_FALSE(facade->hasMediator("Alert"));

    showAlertParam first;
    first.type = EMSG_ALERT;
    first.text = "first";
    first.okScript = "on_ok";
    facade->sendNotification(CAppConsts::SHOW_ALERT, &first, "");
    ASSERT_TRUE(facade->hasMediator("Alert"));
    // The view component comes back as a const void pointer, so the cast restores both the type
    // and the right to call non-const methods.
    auto* box = static_cast<Alert*>(const_cast<void*>(facade->retrieveMediator("Alert").getViewComponent()));
    EXPECT_EQ(box->getParent(), scene->getTipLayer());
    EXPECT_EQ(box->getOkScript(), "on_ok");

    showAlertParam second;
    second.type = EMSG_TIP;
    // No OK script is given this time; the check below shows that "on_ok" from the first alert is
    // cleared and not carried over.
    second.text = "second";
    facade->sendNotification(CAppConsts::SHOW_ALERT, &second, "");
    EXPECT_EQ(static_cast<const void*>(box), facade->retrieveMediator("Alert").getViewComponent());
    EXPECT_EQ(box->getOkScript(), "");
    EXPECT_EQ(scene->getTipLayer()->getChildrenCount(), 2) << "one box and its layout";
    // The first alert fills the box and then opens it. The second fills the same box again and
    // enables it (5) in place of a second open.
    EXPECT_EQ(calls(), R"({[1]="box 2 first",[2]="1:Alert",[3]="box 1 second",[4]="5:Alert"})");
}

TEST_F(GlPanelOperator, TheBroadcastBarOpensShowsHidesAndCloses)
{
    // With no bar open, hiding and closing do nothing and do not even reach the hook.
    facade->sendNotification(CAppConsts::HIDE_BROADCAST, nullptr, "");
    facade->sendNotification(CAppConsts::CLOSE_BROADCAST, nullptr, "");
    EXPECT_EQ(calls(), "{}");

    const char bytes[] = {'a', '\0', 'b'};
    ProtocolUtils body("/bc_cup", bytes, 3, 4);
    // Catching a broadcast just queues it in the proxy; the bar appears when it is asked to show.
    facade->sendNotification(CAppConsts::CATCH_BROADCAST, &body, "");
    EXPECT_FALSE(facade->hasMediator("Broadcast"));
    auto& proxy = dynamic_cast<BroadcastProxy&>(facade->retrieveProxy(BroadcastProxy::BROADCAST_PROXY));
    EXPECT_FALSE(proxy.isBroadcastEmpty());

    facade->sendNotification(CAppConsts::SHOW_BROADCAST, nullptr, "");
    ASSERT_TRUE(facade->hasMediator("Broadcast"));
    auto* bar = static_cast<Broadcast*>(const_cast<void*>(facade->retrieveMediator("Broadcast").getViewComponent()));
    EXPECT_EQ(bar->getParent(), scene->getTipLayer());
    EXPECT_EQ(bar->getBroadcastProxy(), &proxy);
    // Opening took the queued broadcast to the bar.
    EXPECT_TRUE(proxy.isBroadcastEmpty());
    EXPECT_TRUE(bar->isShowing());

    // The bar is open already, so this becomes a show (4) and not another open (1).
    facade->sendNotification(CAppConsts::SHOW_BROADCAST, nullptr, "");
    facade->sendNotification(CAppConsts::HIDE_BROADCAST, nullptr, "");
    EXPECT_FALSE(bar->getRootLayout()->isVisible());
    facade->sendNotification(CAppConsts::CLOSE_BROADCAST, nullptr, "");
    EXPECT_FALSE(facade->hasMediator("Broadcast"));
    // The queue is empty by now, but showing after a close still makes a new bar, which gives the
    // last "1:Broadcast".
    facade->sendNotification(CAppConsts::SHOW_BROADCAST, nullptr, "");
    EXPECT_TRUE(facade->hasMediator("Broadcast"));
    EXPECT_EQ(calls(), R"({[1]="1:Broadcast",[2]="4:Broadcast",[3]="3:Broadcast",[4]="2:",[5]="1:Broadcast"})");
}

} // namespace
