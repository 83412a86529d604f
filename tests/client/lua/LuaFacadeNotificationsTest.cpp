#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "base/AutoreleasePool.h"
#include "client/mvc/MvcTestSupport.h"
#include "game/Alert.h"
#include "game/AppFacade.h"
#include "game/BasePanel.h"
#include "game/Broadcast.h"
#include "game/RuntimePanel.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "mvc/patterns/Notification.h"
#include "platform/FileUtils.h"

namespace {

using Mvc::Interfaces::INotification;
using Mvc::Patterns::Notification;

// Panel records of this file's own: one without a create function, one whose creation fails.
int g_failingCreations = 0;
BasePanel* failingCreatePanel(const std::string&, const std::string&)
{
    ++g_failingCreations;
    return nullptr;
}
RuntimePanel s_barePanel = {"LuaProbeBarePanel", "ui/bare.json", "bare_panel", 0, 0xFFFF, nullptr, nullptr, nullptr};
RuntimePanel s_failingPanel = {"LuaProbeFailingPanel", "ui/failing.json", "failing_panel", 0, 0xFFFF,
                               &failingCreatePanel,    nullptr,           nullptr};
PANEL_CLASSINIT s_linkBarePanel(&s_barePanel);
PANEL_CLASSINIT s_linkFailingPanel(&s_failingPanel);

// What an observer received.
struct Heard
{
    std::string where;
    std::string name;
    const void* body;
    std::string type;
};

// The facade's notification members from a script: the application facade "AppMvc" and a plain
// facade of the test's own, each with a recording command and mediator for "probe_note".
class LuaFacadeNotifications : public kite::test::LuaTest
{
protected:
    static constexpr const char* kNote = "probe_note";
    static constexpr const char* kOtherKey = "LuaFacadeNotifications.other";

    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        app = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        other = new Mvc::Patterns::Facade(kOtherKey);
        listen(app, "app");
        listen(other, "other");
    }
    void TearDown() override
    {
        LuaTest::TearDown();
        for (Mvc::Patterns::Facade* facade : {static_cast<Mvc::Patterns::Facade*>(app), other}) {
            delete facade->removeCommand(kNote);
            delete facade->removeMediator(kNote);
        }
        delete other;
        delete app;
        for (const std::string& key : madeKeys)
            if (Mvc::Patterns::Facade::hasCore(key))
                delete AppFacade::getInstance(key);
    }

    void listen(Mvc::Patterns::Facade* facade, const std::string& where)
    {
        auto record = [this, where](const std::string& by) {
            return [this, where, by](const INotification& note) {
                heard.push_back({where + " " + by, note.getName(), note.getBody(), note.getType()});
            };
        };
        auto* command = new Mvc::test::TestCommand(where);
        command->onExecute = record("command");
        facade->registerCommand(kNote, command);
        auto* mediator = new Mvc::test::TestMediator(kNote, {kNote});
        mediator->onHandle = record("mediator");
        facade->registerMediator(mediator);
    }

    // A native object as a Lua global of the given type name.
    void setGlobal(const char* global, const void* object, const char* type)
    {
        tolua_pushusertype(L, const_cast<void*>(object), type);
        lua_setglobal(L, global);
    }
    void setNotification(const char* global, const Notification& note,
                         const char* type = "Mvc::Interfaces::INotification")
    {
        setGlobal(global, static_cast<const INotification*>(&note), type);
    }
    // The error a chunk raises, or "(no error)".
    std::string errorOf(const std::string& code) { return kite::test::luaErrorOf(L, code); }
    // The native object a Lua global holds.
    void* boxedGlobal(const char* global)
    {
        lua_getglobal(L, global);
        void* boxed = tolua_tousertype(L, -1, nullptr);
        lua_pop(L, 1);
        return boxed;
    }
    std::vector<std::string> heardBy() const
    {
        std::vector<std::string> who;
        for (const Heard& h : heard)
            who.push_back(h.where);
        return who;
    }

    AppFacade* app = nullptr;
    Mvc::Patterns::Facade* other = nullptr;
    std::vector<Heard> heard;
    std::vector<std::string> madeKeys;
    int marker = 0;
};

TEST_F(LuaFacadeNotifications, NotifyObserversDeliversTheNotificationToItsOwnFacadeOnly)
{
    // Both type names are accepted: the const twin asked for, and the plain type. One object per
    // case, so that each value is pushed under its case's type.
    std::vector<Notification> notes(3, Notification(kNote, &marker, "kind"));
    struct Case
    {
        const char* type;
        const char* call;
    };
    const Case cases[] = {
        {"const Mvc::Interfaces::INotification", "AppFacade:getInstance():notifyObservers(note)"},
        {"Mvc::Interfaces::INotification", "AppFacade:getInstance():notifyObservers(note)"},
        {"Mvc::Interfaces::INotification", "Mvc.Patterns.Facade.notifyObservers(AppFacade:getInstance(), note)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call + std::string(" with ") + c.type);
        heard.clear();
        setNotification("note", notes[i], c.type);
        EXPECT_EQ(dump(std::string("select('#', ") + c.call + ")"), "0");
        ASSERT_EQ(heardBy(), (std::vector<std::string>{"app command", "app mediator"}));
        for (const Heard& h : heard) {
            EXPECT_EQ(h.name, kNote);
            EXPECT_EQ(h.body, &marker) << "the body the notification carries";
            EXPECT_EQ(h.type, "kind");
        }
    }

    // Nothing but a notification is taken, and no observer hears a refused call.
    heard.clear();
    setGlobal("notANote", &marker, "const");
    for (const char* call :
         {"AppFacade:getInstance():notifyObservers(nil)", "AppFacade:getInstance():notifyObservers(notANote)",
          "AppFacade:getInstance():notifyObservers('probe_note')", "AppFacade:getInstance():notifyObservers()"}) {
        EXPECT_NE(errorOf(call).find("error in function 'notifyObservers'."), std::string::npos) << call;
    }
    EXPECT_NE(errorOf("Mvc.Patterns.Facade.notifyObservers(nil, note)").find("in function 'notifyObservers'"),
              std::string::npos);
    EXPECT_TRUE(heard.empty());
}

TEST_F(LuaFacadeNotifications, BroadcastingANotificationObjectReachesEveryFacade)
{
    const Notification note(kNote, &marker, "kind");
    setNotification("note", note);
    EXPECT_EQ(dump("select('#', Mvc.Patterns.Facade:broadcastNotification(note))"), "0");
    // Facades in key order: "AppMvc" before the test's own.
    ASSERT_EQ(heardBy(), (std::vector<std::string>{"app command", "app mediator", "other command", "other mediator"}));
    for (const Heard& h : heard) {
        EXPECT_EQ(h.name, kNote);
        EXPECT_EQ(h.body, &marker);
        EXPECT_EQ(h.type, "kind");
    }

    // A notification without body or type arrives as it is.
    heard.clear();
    const Notification bare(kNote);
    setNotification("bare", bare, "const Mvc::Interfaces::INotification");
    run("Mvc.Patterns.Facade:broadcastNotification(bare)");
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].body, nullptr);
    EXPECT_EQ(heard[0].type, "");

    // The other overloads carry a body of type "const" and a type the same way.
    heard.clear();
    setGlobal("body", &marker, "const");
    EXPECT_EQ(dump("{Mvc.Patterns.Facade:broadcastNotification('probe_note', body, 'kind')}"),
              R"({[1]="probe_note",[2]="kind"})");
    EXPECT_EQ(dump("{Mvc.Patterns.Facade:broadcastNotification('probe_note', body)}"), R"({[1]="probe_note"})");
    ASSERT_EQ(heard.size(), 8u);
    EXPECT_EQ(heard[0].body, &marker);
    EXPECT_EQ(heard[0].type, "kind");
    EXPECT_EQ(heard[7].body, &marker);
    EXPECT_EQ(heard[7].type, "");

    heard.clear();
    EXPECT_NE(
        errorOf("Mvc.Patterns.Facade:broadcastNotification(nil)").find("error in function 'broadcastNotification'."),
        std::string::npos);
    EXPECT_TRUE(heard.empty());
}

TEST_F(LuaFacadeNotifications, GetInstanceWithAKeyGivesTheFacadeOfThatKey)
{
    const std::string appKey = AppFacade::APP_FACADE_KEY;
    setGlobal("appKey", &appKey, "const");
    run("byKey = AppFacade:getInstance(appKey)");
    EXPECT_EQ(dump("rawequal(byKey, AppFacade:getInstance())"), "true");
    EXPECT_EQ(dump("tolua.type(byKey)"), R"("AppFacade")");
    EXPECT_EQ(boxedGlobal("byKey"), static_cast<void*>(AppFacade::getInstance(appKey)));

    // A key without a facade gets a new application facade, the one native code then finds.
    const std::string newKey = "LuaFacadeNotifications.made";
    madeKeys.push_back(newKey);
    ASSERT_FALSE(Mvc::Patterns::Facade::hasCore(newKey));
    setGlobal("newKey", &newKey, "const");
    run("made = AppFacade:getInstance(newKey)");
    ASSERT_TRUE(Mvc::Patterns::Facade::hasCore(newKey));
    EXPECT_EQ(boxedGlobal("made"), static_cast<void*>(AppFacade::getInstance(newKey)));
    EXPECT_EQ(dump("rawequal(made, AppFacade:getInstance())"), "false");
    EXPECT_EQ(dump("{made:hasCommand('change_scene')}"), R"({[1]=true,[2]="change_scene"})")
        << "made with the application's commands";

    // The key of a facade of another class is an error, not a miscast facade.
    const std::string otherKey = kOtherKey;
    setGlobal("otherKey", &otherKey, "const");
    EXPECT_NE(errorOf("return AppFacade:getInstance(otherKey)").find("bad_cast"), std::string::npos);
}

TEST_F(LuaFacadeNotifications, CreatePanelMakesThePanelOfTheRecordsClass)
{
    struct Row
    {
        RuntimePanel* record;
        const std::type_info& type;
        const char* layout;
    };
    // The bar needs its text widget; the others take any layout.
    const Row rows[] = {
        {&BasePanel::classBasePanel, typeid(BasePanel), "ui/probe.json"},
        {&Alert::classAlert, typeid(Alert), "ui/probe.json"},
        {&Broadcast::classBroadcast, typeid(Broadcast), "gameUI/ui/broadcast.json"},
    };
    const std::vector<std::string> searchPaths = kite::FileUtils::getInstance()->getSearchPaths();
    kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/base/", true);
    kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/broadcast/", true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record->m_lpszClassName);
        const std::string load = std::string("panel = RuntimePanel:load('") + row.record->m_lpszClassName + "')";
        const char* layout = row.record->m_jsonFileName;
        // Without a layout name no panel is made.
        row.record->m_jsonFileName = "";
        run(load + ":createPanel()");
        EXPECT_EQ(dump("panel"), "nil");

        row.record->m_jsonFileName = row.layout;
        run(load + ":createPanel()");
        row.record->m_jsonFileName = layout;
        EXPECT_EQ(dump("tolua.type(panel)"), R"("BasePanel")");
        auto* panel = dynamic_cast<BasePanel*>(static_cast<kite::Ref*>(boxedGlobal("panel")));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(typeid(*panel), row.type);
        EXPECT_EQ(panel->getScriptName(), row.record->m_scriptFileName);
        EXPECT_EQ(panel->getParent(), nullptr);
        // Autoreleased: it goes with the pool unless kept, and its Lua value empties.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(dump("tolua.isnull(panel)"), "true");
    }
    kite::FileUtils::getInstance()->setSearchPaths(searchPaths);
    kite::FileUtils::getInstance()->purgeCachedEntries();

    // A record without a create function, and one whose creation fails, give nil.
    g_failingCreations = 0;
    EXPECT_EQ(dump("RuntimePanel:load('LuaProbeBarePanel'):createPanel()"), "nil");
    EXPECT_EQ(dump("RuntimePanel:load('LuaProbeFailingPanel'):createPanel()"), "nil");
    EXPECT_EQ(g_failingCreations, 1);
    EXPECT_NE(errorOf("RuntimePanel.createPanel(nil)").find("invalid 'self' in function 'createPanel'"),
              std::string::npos);
}

} // namespace
