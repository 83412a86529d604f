/*
 * Checks the linked lists of class records through which mediators, scenes and panels are found
 * and created by name. Linker objects put a record at the head of its list, load looks a name up,
 * and createObject calls the record's create function with the defaults the record holds. The
 * lists are global and are filled during static initialisation, so the records defined here stay
 * visible to every test in the program. The tests therefore compare lengths and heads before and
 * after instead of expecting fixed numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/AlertMediator.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/BaseSceneMediator.h"
#include "game/BroadcastMediator.h"
#include "game/LauncherSceneMediator.h"
#include "game/MainMediator.h"
#include "game/RuntimeMediator.h"
#include "game/RuntimePanel.h"
#include "game/RuntimeScene.h"
#include "scenes/GameSceneBase.h"

namespace {

using Mvc::Interfaces::IMediator;

// The limit ends the walk on a list that has become a ring: the count then stops at 10001, which
// the caller's check against 10000 catches.
template <class Record> int listLength(Record* head)
{
    int length = 0;
    for (Record* record = head; record && length <= 10000; record = record->nextClass)
        ++length;
    return length;
}

// Records of this file's own, for what the client's records cannot show.
std::vector<std::string> g_panelCalls;
// Notes the layout and script it is called with, so a test can tell a create function that ran and
// failed from one that was never called.
BasePanel* recordingCreatePanel(const std::string& json, const std::string& script)
{
    g_panelCalls.push_back(json + "|" + script);
    return nullptr; // the creation failed
}
RuntimePanel s_recordingPanel = {"RegistryTestPanel",   "ui/test.json", "test_panel", 0, 0xFFFF,
                                 &recordingCreatePanel, nullptr,        nullptr};
RuntimePanel s_barePanel = {
    "RegistryTestBarePanel", "ui/bare.json", "bare_panel", 0, 0xFFFF, nullptr, nullptr, nullptr};
// Objects in one source file are initialised from top to bottom, so the records above are filled
// in before these linkers use them.
PANEL_CLASSINIT s_linkRecordingPanel(&s_recordingPanel);
PANEL_CLASSINIT s_linkBarePanel(&s_barePanel);

// The twins start empty and get their shared class name from the linkers below. The second linker
// runs later, which makes its record the newest of that name.
RuntimeMediator s_olderTwin;
RuntimeMediator s_newerTwin;
MEDIATOR_CLASSINIT s_linkOlderTwin(&s_olderTwin, "RegistryTestTwin", "older", nullptr, nullptr);
MEDIATOR_CLASSINIT s_linkNewerTwin(&s_newerTwin, "RegistryTestTwin", "newer", nullptr, nullptr);

class RuntimeRegistry : public ::testing::Test
{
protected:
    // BroadcastMediator looks its proxy up in "AppMvc".
    void TearDown() override
    {
        // getInstance would create a facade just to have it deleted, so the core is looked for
        // first.
        if (Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
            delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    }
};

TEST_F(RuntimeRegistry, MediatorRecordsCreateTheirClassesByName)
{
    struct Row
    {
        const char* className;
        const char* mediatorName;
        const char* baseClassName;
        // Held as a reference because a type_info cannot be copied; typeid results live until the
        // program ends.
        const std::type_info& type;
    };
    const Row rows[] = {
        {"BaseMediator", "base_mediator", nullptr, typeid(BaseMediator)},
        {"BaseSceneMediator", "base_scene_mediator", "BaseMediator", typeid(BaseSceneMediator)},
        {"MainMediator", "main_mediator", "BaseSceneMediator", typeid(MainMediator)},
        {"LauncherSceneMediator", "launcher_scene_mediator", "BaseSceneMediator", typeid(LauncherSceneMediator)},
        {"BroadcastMediator", "broadcast_mediator", "BaseMediator", typeid(BroadcastMediator)},
        {"AlertMediator", "alert_mediator", "BaseMediator", typeid(AlertMediator)},
    };
    // Only the address matters: it shows that the view is passed through unchanged.
    int view = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        EXPECT_TRUE(RuntimeMediator::IsType(row.className));
        RuntimeMediator* record = RuntimeMediator::load(row.className);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->m_lpszClassName, row.className);
        EXPECT_STREQ(record->_mediatorName, row.mediatorName);
        if (row.baseClassName) {
            ASSERT_NE(record->baseClass, nullptr);
            EXPECT_STREQ(record->baseClass->m_lpszClassName, row.baseClassName);
        } else {
            // A null base name in the table marks the root of the hierarchy, whose record must not
            // point to a base.
            EXPECT_EQ(record->baseClass, nullptr);
        }

        // Without a name: the record's mediator name.
        std::unique_ptr<IMediator> made(record->createObject(&view));
        ASSERT_NE(made, nullptr);
        // The exact dynamic type is compared. A cast would also accept a subclass, so a record
        // creating the wrong derived class could go unnoticed.
        EXPECT_EQ(typeid(*made), row.type);
        EXPECT_EQ(made->getMediatorName(), row.mediatorName);
        EXPECT_EQ(made->getViewComponent(), &view);
        EXPECT_EQ(dynamic_cast<BaseMediator&>(*made).getRuntimeMediator(), record);
        std::unique_ptr<IMediator> named(record->createObject(nullptr, "own_name"));
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->getMediatorName(), "own_name");
        // An empty name falls back to the record's mediator name just as a missing one does. That
        // fallback belongs to createObject, as the direct createMediator calls below get null for
        // the same input.
        std::unique_ptr<IMediator> emptyName(record->createObject(nullptr, ""));
        ASSERT_NE(emptyName, nullptr);
        EXPECT_EQ(emptyName->getMediatorName(), row.mediatorName);

        // The class's own create function refuses a missing name.
        EXPECT_EQ(record->createMediator("", &view), nullptr);
        EXPECT_EQ(record->createMediator(nullptr, &view), nullptr);
    }
}

TEST_F(RuntimeRegistry, LookupIsExactAndUnknownNamesCreateNothing)
{
    // The names differ from real ones by case, a trailing blank or a missing ending, which rules
    // out a lookup that folds case, trims or compares prefixes only.
    for (const char* name : {"basemediator", "MAINMEDIATOR", "MainMediator ", "Main", "", "NoSuchMediator"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RuntimeMediator::IsType(name));
        EXPECT_EQ(RuntimeMediator::load(name), nullptr);
    }
    EXPECT_FALSE(RuntimeMediator::IsType(nullptr));
    EXPECT_EQ(RuntimeScene::load("gamescenebase"), nullptr);
    EXPECT_EQ(RuntimeScene::load(nullptr), nullptr);
    EXPECT_EQ(RuntimePanel::load("registrytestpanel"), nullptr);
    EXPECT_EQ(RuntimePanel::load(nullptr), nullptr);

    // A record without a create function makes nothing, without failing.
    RuntimeMediator* older = RuntimeMediator::load("RegistryTestTwin");
    ASSERT_NE(older, nullptr);
    // Both twins have a null create function, so the result does not depend on which of them load
    // returned.
    EXPECT_EQ(older->createObject(nullptr), nullptr);
}

TEST_F(RuntimeRegistry, GameSceneBaseIsKnownButCannotBeCreated)
{
    RuntimeScene* record = RuntimeScene::load("GameSceneBase");
    ASSERT_EQ(record, &GameSceneBase::classGameSceneBase);
    EXPECT_EQ(record->createGameScene, nullptr);
    // The record is found although it has no create function, so a successful load does not
    // promise an object; callers have to check the result of createObject too.
    EXPECT_EQ(record->createObject(), nullptr);
    EXPECT_EQ(record->baseClass, nullptr);
}

TEST_F(RuntimeRegistry, NewestRecordOfANameWinsAndRelinkingChangesNothing)
{
    EXPECT_EQ(RuntimeMediator::load("RegistryTestTwin"), &s_newerTwin);

    const int mediators = listLength(RuntimeMediator::pFirstClass);
    const int scenes = listLength(RuntimeScene::pFirstClass);
    const int panels = listLength(RuntimePanel::pFirstClass);
    // A ring in the list would make the comparisons below meaningless, so it is ruled out before
    // anything is linked again.
    ASSERT_LT(mediators, 10000);
    RuntimeMediator* head = RuntimeMediator::pFirstClass;

    // The older twin is already in the list behind the newer one. Linking it blindly at the head
    // would point it back at records that lead to it, closing a ring, and load would start to
    // return it instead of the newer twin.
    MEDIATOR_CLASSINIT again(&s_olderTwin);
    MEDIATOR_CLASSINIT againFilled(&BaseMediator::classBaseMediator);
    GAME_SCENE_CLASSINIT sceneAgain(&GameSceneBase::classGameSceneBase);
    PANEL_CLASSINIT panelAgain(&s_barePanel);
    // A null record is accepted and leaves the list alone.
    MEDIATOR_CLASSINIT none(nullptr);

    // Head and length are checked together: a record moved to the front would keep the length, and
    // one inserted further down would keep the head.
    EXPECT_EQ(RuntimeMediator::pFirstClass, head);
    EXPECT_EQ(listLength(RuntimeMediator::pFirstClass), mediators);
    EXPECT_EQ(listLength(RuntimeScene::pFirstClass), scenes);
    EXPECT_EQ(listLength(RuntimePanel::pFirstClass), panels);
    EXPECT_EQ(RuntimeMediator::load("RegistryTestTwin"), &s_newerTwin);
}

TEST_F(RuntimeRegistry, PanelRecordsCreateFromTheirLayoutAndScript)
{
    RuntimePanel* record = RuntimePanel::load("RegistryTestPanel");
    ASSERT_EQ(record, &s_recordingPanel);
    EXPECT_STREQ(record->m_jsonFileName, "ui/test.json");
    EXPECT_STREQ(record->m_scriptFileName, "test_panel");
    // The log is a global shared by all tests in this file, so earlier entries are dropped first.
    g_panelCalls.clear();
    EXPECT_EQ(record->createObject(), nullptr);
    EXPECT_EQ(g_panelCalls, (std::vector<std::string>{"ui/test.json|test_panel"}));

    RuntimePanel* bare = RuntimePanel::load("RegistryTestBarePanel");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->createObject(), nullptr);
    // The result is null for both panels, so only the log tells them apart: its size is still 1
    // because the bare record had nothing to call.
    EXPECT_EQ(g_panelCalls.size(), 1u);
}

} // namespace
