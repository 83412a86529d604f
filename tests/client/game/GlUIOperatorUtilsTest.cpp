/*
 * Drives UIOperatorUtils against a live application facade, a staged scene and a Lua state, and
 * checks what opening, alerting and operating on panels leaves behind. The fixture's Lua functions
 * append to a global table, so a test can read the order of script callbacks back as one dumped
 * string. Mediators are registered under a name such as "probe", and later commands and lookups
 * find the panel by that name. SetUp builds the engine, the facade, the scene and the main
 * mediator in that order, and TearDown removes the mediators while the Lua engine still runs.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "game/Alert.h"
#include "game/AppFacade.h"
#include "game/BasePanel.h"
#include "game/MainMediator.h"
#include "game/RuntimeMediator.h"
#include "game/RuntimePanel.h"
#include "game/UIOperatorUtils.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"
#include "scenes/GameSceneBase.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

// Records of this file's own: a mediator class and a panel class that cannot be created.
RuntimeMediator s_bareMediator = {"UIOperatorProbeBareMediator", "bare_mediator", nullptr, nullptr, nullptr};
// The constructor of this static object links the record before the tests run, so a lookup by
// class name finds it and a failure can only come from its null create function.
MEDIATOR_CLASSINIT s_linkBareMediator(&s_bareMediator);
RuntimePanel s_barePanel = {"UIOperatorProbeBarePanel", "ui/probe.json", "", 0, 0xFFFF, nullptr, nullptr, nullptr};
PANEL_CLASSINIT s_linkBarePanel(&s_barePanel);

// The application facade with a current scene on stage, the panel fixtures on the search path and
// a script that notes what "gFn_on_operate_panel" and "message_box_content" hear.
class GlUIOperatorUtils : public test::HeadlessDirectorFixture
{
protected:
    GlUIOperatorUtils() : HeadlessDirectorFixture("ui_operator_utils", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // FileUtils is shared by the whole process, so the paths added here would reach later
        // tests unless TearDown puts the saved list back.
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/base/", true);
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/alert/", true);
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        tolua_TcpNetManual_open(L);
        // An operation is noted as number, colon and name, so operation 1 on "probe" reads
        // "1:probe"; message box content is joined with a blank instead.
        test::runLua(L, "calls = {}\n"
                        "function gFn_on_operate_panel(op, name) calls[#calls + 1] = op .. ':' .. name end\n"
                        "function message_box_content(kind, text) calls[#calls + 1] = kind .. ' ' .. text end\n");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        auto* made = new GameSceneBase();
        ASSERT_TRUE(made->init());
        // After autorelease the fixture holds no reference of its own: the scene member is a plain
        // pointer and must not be released in TearDown.
        made->autorelease();
        scene = made;
        // The facade keeps this mediator until TearDown removes it by the same name and deletes
        // it.
        facade->registerMediator(new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene)));
        director->mainLoop();
    }
    void TearDown() override
    {
        // removeMediator hands the object back instead of destroying it, so it is deleted here.
        // The check comes first because a test may have closed "probe" itself or may never have
        // opened an alert.
        for (const char* name : {"probe", "Alert", "main_mediator"})
            if (facade->hasMediator(name))
                delete facade->removeMediator(name);
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        // Paths resolved through the fixture folders may still be cached, so the cache is emptied
        // once the old list is back; otherwise a later test could find files through folders no
        // longer searched.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    std::string calls() { return test::dumpLua(L, "calls"); }

    std::vector<std::string> savedSearchPaths;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    GameSceneBase* scene = nullptr;
};

// A mediator record without a create function, or a panel that is not made, would give the
// command a body it cannot carry out: nothing is sent and nothing is left registered or attached.
TEST_F(GlUIOperatorUtils, NothingIsSentWithoutAMediatorOrAPanel)
{
    EXPECT_EQ(UIOperatorUtils::openPanelByMediator("BasePanel", "UIOperatorProbeBareMediator", EUI_GUI, "probe"),
              nullptr);
    EXPECT_EQ(UIOperatorUtils::openScriptPanelByMediator("probe", "UIOperatorProbeBareMediator", "ui/probe.json", "",
                                                         EUI_GUI),
              nullptr);
    // From here on the mediator class can be created and the panel is what fails: first a record
    // without a create function, then an unknown class, a null class name and a layout file that
    // does not exist.
    EXPECT_EQ(UIOperatorUtils::openPanelByMediator("UIOperatorProbeBarePanel", "BaseMediator", EUI_GUI, "probe"),
              nullptr);
    EXPECT_EQ(UIOperatorUtils::openPanelByMediator("NoSuchPanel", "BaseMediator", EUI_GUI, "probe"), nullptr);
    EXPECT_EQ(UIOperatorUtils::openPanelByMediator(nullptr, "BaseMediator", EUI_GUI, nullptr), nullptr);
    EXPECT_EQ(UIOperatorUtils::openScriptPanelByMediator("probe", "BaseMediator", "ui/missing.json", "", EUI_GUI),
              nullptr);
    // These checks cover all the calls above together: a mediator, a child node or a script line
    // left by one of them would show up here.
    EXPECT_FALSE(facade->hasMediator("probe"));
    EXPECT_EQ(scene->getUILayer()->getChildrenCount(), 0);
    EXPECT_EQ(calls(), "{}");
}

// The record keeps copies of the names: the caller's texts may go at once, and a record's own
// current name may be given back to it.
TEST_F(GlUIOperatorUtils, ARecordKeepsCopiesOfTheNamesItIsGiven)
{
    // This is the shared static record of BasePanel, not a copy, so its two name pointers are
    // saved first and put back at the end for the tests that follow.
    RuntimePanel& record = BasePanel::classBasePanel;
    const char* const savedLayout = record.m_jsonFileName;
    const char* const savedScript = record.m_scriptFileName;
    {
        std::string layout = "ui/probe.json";
        std::string script = "recording_panel";
        ASSERT_NE(UIOperatorUtils::createPanelByClassName("BasePanel", layout.c_str(), script.c_str()), nullptr);
        // Overwriting in place with the same length keeps the buffer, so a record that had merely
        // stored the caller's pointer would now read a row of x.
        layout.assign(layout.size(), 'x');
        script.assign(script.size(), 'x');
    }
    EXPECT_STREQ(record.m_jsonFileName, "ui/probe.json");
    EXPECT_STREQ(record.m_scriptFileName, "recording_panel");

    // The argument is the record's own buffer. The new copy has to be made before the old one is
    // given up, or the name would be read from released memory. The null script name leaves the
    // stored one alone.
    EXPECT_NE(UIOperatorUtils::createPanelByClassName("BasePanel", record.m_jsonFileName, nullptr), nullptr);
    EXPECT_STREQ(record.m_jsonFileName, "ui/probe.json");
    EXPECT_NE(UIOperatorUtils::createPanelByClassName("BasePanel", "ui/probe.csb", ""), nullptr);
    EXPECT_STREQ(record.m_jsonFileName, "ui/probe.csb");
    EXPECT_STREQ(record.m_scriptFileName, "recording_panel") << "an empty name keeps the record's";
    EXPECT_EQ(UIOperatorUtils::createPanelByClassName(nullptr, "ui/probe.json", ""), nullptr);
    record.m_jsonFileName = savedLayout;
    record.m_scriptFileName = savedScript;
}

// The alert mediator gets the type, the text (null as empty) and the script function names.
TEST_F(GlUIOperatorUtils, AScriptAlertReachesTheMessageBox)
{
    test::runLua(L, "function on_ok() calls[#calls + 1] = 'ok' end\n"
                    "function on_cancel() calls[#calls + 1] = 'cancel' end\n");
    UIOperatorUtils::showScriptAlert("hello", EMSG_ALERT, "on_ok", "on_cancel");
    ASSERT_TRUE(facade->hasMediator("Alert"));
    // The order is part of the contract: the script is initialised, then given its content, then
    // opened. EMSG_ALERT arrives as kind 2.
    EXPECT_EQ(test::dumpLua(L, "alert_calls"), R"({[1]="init BasePanel",[2]="content 2 hello",[3]="open"})");
    auto* box = static_cast<Alert*>(UIOperatorUtils::getPanelByMediator("Alert"));
    box->onOk();
    box->onClose();
    // Each button runs its script function first and reports operation 6 afterwards, so on_ok is
    // heard before the first "6:Alert". The leading 1 comes from opening the alert.
    EXPECT_EQ(calls(), R"({[1]="1:Alert",[2]="ok",[3]="6:Alert",[4]="cancel",[5]="6:Alert"})");

    test::runLua(L, "calls = {}");
    UIOperatorUtils::showScriptAlert(nullptr, EMSG_TIP, nullptr, nullptr);
    EXPECT_EQ(test::dumpLua(L, "alert_calls[#alert_calls]"), R"("content 1 ")");
    box->onOk();
    box->onClose();
    // The box is still registered, so the second alert reuses it and the script hears 5 instead of
    // 1. No "ok" or "cancel" appears although both functions still exist, which shows that null
    // names replace the earlier ones.
    EXPECT_EQ(calls(), R"({[1]="5:Alert",[2]="6:Alert",[3]="6:Alert"})");
}

TEST_F(GlUIOperatorUtils, OperationsByNameSendOnlyTheAcceptedOnes)
{
    BasePanel* panel =
        UIOperatorUtils::openScriptPanelByMediator("probe", "BaseMediator", "ui/probe.json", "", EUI_TIP);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), scene->getTipLayer());
    EXPECT_EQ(UIOperatorUtils::getPanelByMediator("probe"), panel);
    EXPECT_EQ(UIOperatorUtils::getPanelByMediator(nullptr), nullptr);
    // None of these values adds a line. The single "1:probe" checked below was written when the
    // panel was opened, just as "1:Alert" is for an alert.
    for (int op : {-1, 0, 1, 7})
        UIOperatorUtils::doPanelOpCmdByMediator(static_cast<UIOperator>(op), "probe");
    UIOperatorUtils::doPanelOpCmdByMediator(UIOP_HIDE, nullptr);
    UIOperatorUtils::doPanelOpCmdByMediator(UIOP_HIDE, "nobody");
    EXPECT_EQ(calls(), R"({[1]="1:probe"})");
    // Hiding only makes the root layout invisible; the mediator stays registered, which is why the
    // close command can still find the panel by name.
    UIOperatorUtils::doPanelOpCmdByMediator(UIOP_HIDE, "probe");
    EXPECT_FALSE(panel->getRootLayout()->isVisible());
    UIOperatorUtils::doPanelOpCmdByMediator(UIOP_CLOSE, "probe");
    EXPECT_FALSE(facade->hasMediator("probe"));
    // Hide is heard as 3 and close as 2. The closing line carries an empty name, so a script
    // cannot tell from it which panel went away.
    EXPECT_EQ(calls(), R"({[1]="1:probe",[2]="3:probe",[3]="2:"})");
}

} // namespace
