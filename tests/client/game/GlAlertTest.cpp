/*
 * Shows the Alert message box through the facade's SHOW_ALERT notification, answers it, and checks
 * what runs, in which order, and what state the box is left in. The fixture starts the Lua engine,
 * registers a scene behind "main_mediator" and lets the panel script, the script answers and the
 * native callbacks all note into one Lua table, so a single dump shows the order across C++ and
 * Lua. A typical test shows a box, empties the table, answers and compares the dump. The callbacks
 * and the dumps use the engine's Lua state, so they work only between SetUp and stopLuaEngine.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "game/Alert.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"
#include "scenes/GameSceneBase.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

// Lua's "answer_ok" and "answer_close": the box's answers, for scripts that answer while the box
// is being filled.
int answerOk(lua_State* L)
{
    // The box travels as light userdata in the closure's first upvalue. Lua does not own or
    // collect it, so the box must outlive the last call of the closure.
    static_cast<Alert*>(lua_touserdata(L, lua_upvalueindex(1)))->onOk();
    return 0;
}

// The message box of the fixtures (tests/fixtures/panels/alert: its script notes into alert_calls)
// shown through "show_alert" on a scene; gFn_on_operate_panel and the script functions on_ok and
// on_cancel note into the same list.
class GlAlert : public test::HeadlessDirectorFixture
{
protected:
    GlAlert() : HeadlessDirectorFixture("alert", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before anything is built on it.
        if (HasFatalFailure())
            return;
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/alert/", true);
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        tolua_TcpNetManual_open(L);
        // "note" is local to this chunk but lives on as an upvalue of the global functions. It
        // looks up alert_calls by its global name on each call, which is why clearCalls can simply
        // assign a new table.
        test::runLua(L, "alert_calls = {}\n"
                        "local function note(what) alert_calls[#alert_calls + 1] = what end\n"
                        "function gFn_on_operate_panel(op, name) note(op .. ':' .. name) end\n"
                        "function on_ok() note('script ok') end\n"
                        "function on_cancel() note('script cancel') end\n"
                        "function on_ok_2() note('script ok 2') end\n");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        auto* made = new GameSceneBase();
        ASSERT_TRUE(made->init());
        made->autorelease();
        scene = made;
        facade->registerMediator(new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene)));
        director->mainLoop();
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early. The facade is then still null, and
        // no mediator was registered that would need removing.
        if (facade) {
            // Only a test that showed a box has this mediator. removeMediator hands the object
            // back and it is deleted here, while the Lua engine still runs.
            if (facade->hasMediator("Alert"))
                delete facade->removeMediator("Alert");
            delete facade->removeMediator("main_mediator");
        }
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
    }
    // "show_alert" with the body; the box it shows.
    Alert* show(const showAlertParam& param)
    {
        // The body is the address of the caller's own object, and the tests read the notes right
        // after this call, so they count on the notification being handled before it returns.
        facade->sendNotification(CAppConsts::SHOW_ALERT, &param, "");
        if (!facade->hasMediator("Alert"))
            return nullptr;
        // The view component comes back as an untyped const pointer, hence the two casts.
        return static_cast<Alert*>(const_cast<void*>(facade->retrieveMediator("Alert").getViewComponent()));
    }
    // A callback that notes its name into the script's list.
    std::function<void()> native(const std::string& name)
    {
        // The name is copied into the closure, but L is read through "this" when the callback
        // runs. The name is pasted into a single-quoted Lua string, so it must not hold a quote or
        // a backslash: native("ok 1") notes "native ok 1".
        return [this, name] { test::runLua(L, "alert_calls[#alert_calls + 1] = 'native " + name + "'"); };
    }
    std::string calls() { return test::dumpLua(L, "alert_calls"); }
    void clearCalls() { test::runLua(L, "alert_calls = {}"); }

    std::vector<std::string> savedSearchPaths;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    GameSceneBase* scene = nullptr;
};

// The first show builds the box, so "init" and "open" surround the content note and the operator
// function gets 1. Each later show reuses the same box and gives only the content note and
// operator 5.
TEST_F(GlAlert, TheScriptGetsTheTypeAndTheText)
{
    showAlertParam first;
    first.type = EMSG_ALERT;
    first.text = "first";
    Alert* box = show(first);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), scene->getTipLayer());
    EXPECT_EQ(calls(), R"({[1]="init BasePanel",[2]="content 2 first",[3]="open",[4]="1:Alert"})");

    struct Row
    {
        EALERTTYPE type;
        std::string text;
        const char* seen;
    };
    // The explicit length 3 keeps the zero byte and the "b" after it; built from the bare literal,
    // the string would end at "a". The empty text checks that the script is still told when there
    // is nothing to say.
    const Row rows[] = {
        {EMSG_TIP, "plain", R"({[1]="content 1 plain",[2]="5:Alert"})"},
        {EMSG_ALERT, std::string("a\0b", 3), R"({[1]="content 2 a\\0b",[2]="5:Alert"})"},
        {EMSG_TIP, "", R"({[1]="content 1 ",[2]="5:Alert"})"},
    };
    for (const Row& row : rows) {
        clearCalls();
        showAlertParam param;
        param.type = row.type;
        param.text = row.text;
        EXPECT_EQ(show(param), box);
        EXPECT_EQ(calls(), row.seen);
        EXPECT_TRUE(box->isVisible());
    }
}

struct AnswerCase
{
    const char* name;
    // A pointer to member lets one test body run any of the three answers.
    void (Alert::*answer)();
    const char* seen;
};

class GlAlertAnswer : public GlAlert, public ::testing::WithParamInterface<AnswerCase>
{
};

// Each answer runs its callback, then its script function, then closes: the layer hidden and the
// layout disabled through "ui_operator" (6, "Alert"); the box stays attached and registered, and a
// second answer runs the same actions again.
TEST_P(GlAlertAnswer, RunsItsActionsAndCloses)
{
    showAlertParam param;
    param.text = "question";
    param.okCallback = native("ok");
    param.cancelCallback = native("cancel");
    param.okScript = "on_ok";
    param.cancelScript = "on_cancel";
    Alert* box = show(param);
    ASSERT_NE(box, nullptr);
    // Touch has to be on before the answer, or finding it off afterwards would prove nothing.
    ASSERT_TRUE(box->getRootLayout()->isTouchEnabled());
    clearCalls();

    (box->*GetParam().answer)();
    EXPECT_EQ(calls(), GetParam().seen);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->getRootLayout()->isTouchEnabled());
    EXPECT_EQ(box->getParent(), scene->getTipLayer());
    EXPECT_TRUE(facade->hasMediator("Alert"));

    const std::string once = calls();
    clearCalls();
    (box->*GetParam().answer)();
    EXPECT_EQ(calls(), once);
}

// onClose expects the same list as onCancell: closing the box counts as cancelling it. In each row
// the native callback comes before the script function.
const AnswerCase kAnswers[] = {
    {"ok", &Alert::onOk, R"({[1]="native ok",[2]="script ok",[3]="6:Alert"})"},
    {"cancel", &Alert::onCancell, R"({[1]="native cancel",[2]="script cancel",[3]="6:Alert"})"},
    {"close", &Alert::onClose, R"({[1]="native cancel",[2]="script cancel",[3]="6:Alert"})"},
};

// The row's name ends the test's name, as in "GlAnswers/GlAlertAnswer.RunsItsActionsAndCloses/ok",
// so the names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(GlAnswers, GlAlertAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Empty, null and unknown script names call nothing but "ui_operator"'s function.
TEST_F(GlAlert, EmptyNamesCallNoScript)
{
    showAlertParam param;
    // The first alert carries a working script name, so a name left over from it would show up
    // below as "script ok".
    param.okScript = "on_ok";
    Alert* box = show(param);
    ASSERT_NE(box, nullptr);
    struct Row
    {
        const char* ok;
        const char* cancel;
    };
    for (const Row& row : {Row{"", ""}, Row{nullptr, nullptr}, Row{"no_such_function", "no_such_function"}}) {
        // Filling the box directly replaces its actions without going through the notification.
        // The content note this may cause is dropped by clearCalls before each answer.
        box->catchAlert(EMSG_TIP, "t", nullptr, nullptr, row.ok, row.cancel);
        // A null name is stored as an empty string, so the getter can be compared with "" in both
        // cases.
        EXPECT_EQ(box->getOkScript(), row.ok ? row.ok : "");
        // onOk uses the first name and onClose the second, so the two answers cover both.
        for (void (Alert::*answer)() : {&Alert::onOk, &Alert::onClose}) {
            clearCalls();
            (box->*answer)();
            EXPECT_EQ(calls(), R"({[1]="6:Alert"})") << (row.ok ? row.ok : "(null)");
        }
    }
}

// Each alert replaces the callbacks of the one before: the second, without any, runs none.
TEST_F(GlAlert, TheSecondAlertWithoutCallbackRunsNone)
{
    showAlertParam first;
    first.okCallback = native("ok");
    first.cancelCallback = native("cancel");
    Alert* box = show(first);
    ASSERT_NE(box, nullptr);
    showAlertParam second;
    show(second);
    clearCalls();
    // onOk would run a leftover ok callback and onClose a leftover cancel callback; each may add
    // only its own "6:Alert".
    box->onOk();
    box->onClose();
    EXPECT_EQ(calls(), R"({[1]="6:Alert",[2]="6:Alert"})");
}

// The script is told of the new alert before its actions are stored: an answer given there is
// the previous alert's.
TEST_F(GlAlert, AnAnswerWhileFillingRunsThePreviousAlerts)
{
    showAlertParam first;
    first.okCallback = native("ok 1");
    first.okScript = "on_ok";
    Alert* box = show(first);
    ASSERT_NE(box, nullptr);
    // The closure takes the pointer off the stack and lua_setglobal takes the closure, so the
    // stack ends as it began.
    lua_pushlightuserdata(L, box);
    lua_pushcclosure(L, answerOk, 1);
    lua_setglobal(L, "answer_ok");
    test::runLua(L, "function message_box_content(kind, text)\n"
                    "    alert_calls[#alert_calls + 1] = 'content ' .. text\n"
                    "    answer_ok()\n"
                    "end\n");
    clearCalls();
    showAlertParam second;
    second.text = "second";
    second.okCallback = native("ok 2");
    second.okScript = "on_ok_2";
    show(second);
    // The nested answer runs the whole first alert, "ok 1", "on_ok" and the closing 6, before the
    // show goes on to its own 5. Only then do the second alert's actions count, as the next answer
    // shows.
    EXPECT_EQ(calls(), R"({[1]="content second",[2]="native ok 1",[3]="script ok",[4]="6:Alert",[5]="5:Alert"})");
    clearCalls();
    box->onOk();
    EXPECT_EQ(calls(), R"({[1]="native ok 2",[2]="script ok 2",[3]="6:Alert"})");
}

// Made outside "show_alert", no mediator "Alert" exists: an answer only hides the layer.
TEST_F(GlAlert, WithoutItsMediatorAnAnswerOnlyHides)
{
    auto* box = static_cast<Alert*>(Alert::create("ui/messagebox.json", "message_box"));
    ASSERT_NE(box, nullptr);
    // The test's own reference keeps the box alive through close(), until the release at the end.
    box->retain();
    box->open(scene->getTipLayer());
    // Made visible by hand, so that finding it hidden after the answer shows a real change.
    box->setVisible(true);
    box->catchAlert(EMSG_TIP, "t", native("ok"), nullptr, "on_ok", nullptr);
    clearCalls();
    box->onOk();
    EXPECT_EQ(calls(), R"({[1]="native ok",[2]="script ok"})");
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->getRootLayout()->isTouchEnabled());
    box->close();
    box->release();
}

} // namespace
