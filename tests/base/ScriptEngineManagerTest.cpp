/*
 * Checks how the script engine manager owns its engine and passes node events and handler removals
 * on to it. Tests install a recording engine, call the manager's static senders or let handler
 * entries die, and then read what the engine noted: event kinds, node codes, removed handlers and
 * the called-from-script flag. The manager is one shared instance that deletes the engine it was
 * given, so the fixture destroys it after every test and no engine carries over.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <cstring>

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/ScriptHandlerEntry.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using test::RecordingScriptEngine;

namespace {

class ScriptEngineManagerTest : public ::testing::Test
{
protected:
    // Tests that already destroyed the manager reach this as a second call, so destroying has to
    // work when no instance exists.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }
};

TEST_F(ScriptEngineManagerTest, SettingSameEngineKeepsItAndAnotherDestroysTheFirstOnce)
{
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    auto* first = new RecordingScriptEngine(kScriptTypeLua, &firstDestroyed);
    auto* manager = ScriptEngineManager::getInstance();
    manager->setScriptEngine(first);
    // Setting the held engine again must change nothing. Deleting the old engine before storing
    // the new pointer would leave the manager with a dangling one.
    manager->setScriptEngine(first);
    EXPECT_EQ(firstDestroyed, 0);
    EXPECT_EQ(manager->getScriptEngine(), first);

    manager->setScriptEngine(new RecordingScriptEngine(kScriptTypeLua, &secondDestroyed));
    EXPECT_EQ(firstDestroyed, 1);
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(secondDestroyed, 1);
    EXPECT_EQ(firstDestroyed, 1);
}

TEST_F(ScriptEngineManagerTest, NodeEventToLuaCarriesTheCode)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    ScriptEngineManager::sendNodeEventToLua(nullptr, kNodeOnExitTransitionDidStart);
    ASSERT_EQ(engine->eventKinds.size(), 1u);
    EXPECT_EQ(engine->eventKinds[0], kNodeEvent);
    // The literal 3 pins the number that is sent, so renumbering the enum fails here.
    EXPECT_EQ(engine->nodeCodes[0], 3);
}

struct JsCase
{
    const char* name;
    bool extended;
    bool calledFromScript;
    int sendResult;
    bool expectResult;
    bool expectFlagAfter;
    size_t expectEvents;
};
KITE_PRINT_CASE_BY_NAME(JsCase)

class ScriptEngineManagerJs : public ScriptEngineManagerTest, public ::testing::WithParamInterface<JsCase>
{
};

// With the flag set, neither sender forwards the event and both return false; the plain one also
// clears the flag, the extended one keeps it. With the flag clear, one event goes out and the
// engine's number becomes a bool: 0 gives false, 1 and 5 give true.
TEST_P(ScriptEngineManagerJs, CalledFromScriptFlagRules)
{
    const JsCase& c = GetParam();
    auto* engine = new RecordingScriptEngine(kScriptTypeJavascript);
    engine->calledFromScript = c.calledFromScript;
    engine->sendResult = c.sendResult;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    bool result = c.extended ? ScriptEngineManager::sendNodeEventToJSExtended(nullptr, kNodeOnEnter)
                             : ScriptEngineManager::sendNodeEventToJS(nullptr, kNodeOnEnter);
    EXPECT_EQ(result, c.expectResult);
    EXPECT_EQ(engine->calledFromScript, c.expectFlagAfter);
    EXPECT_EQ(engine->eventKinds.size(), c.expectEvents);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptEngineManagerJs,
                         ::testing::Values(JsCase{"PlainFlagSetClears", false, true, 1, false, false, 0},
                                           JsCase{"ExtendedFlagSetKeeps", true, true, 1, false, true, 0},
                                           JsCase{"PlainHandled", false, false, 1, true, false, 1},
                                           JsCase{"PlainUnhandled", false, false, 0, false, false, 1},
                                           JsCase{"ExtendedHandled", true, false, 5, true, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptEngineManagerTest, EventsWithoutEngineAreDropped)
{
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, kNodeOnEnter));
    ScriptEngineManager::sendNodeEventToLua(nullptr, kNodeOnEnter); // no crash
}

TEST_F(ScriptEngineManagerTest, HandlerEntryReturnsItsHandlerOnlyWhenSet)
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    ScriptHandlerEntry* withHandler = ScriptHandlerEntry::create(42);
    // Handler 0 counts as no handler, so this entry must die without reporting a removal.
    ScriptHandlerEntry* without = ScriptHandlerEntry::create(0);
    EXPECT_EQ(without->getEntryId(), withHandler->getEntryId() + 1);
    // The created entries belong to the current pool. Clearing it destroys both, and only then can
    // the engine record a removal.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(engine->removedHandlers.size(), 1u);
    EXPECT_EQ(engine->removedHandlers[0], 42);
}

TEST_F(ScriptEngineManagerTest, CommonEventDataCopiesNamesWithTruncation)
{
    std::string longName(100, 'x');
    CommonScriptEventData data(3, longName.c_str(), nullptr, nullptr);
    // 100 characters are cut to 63 and still terminated; without the terminator strlen would run
    // past the field.
    EXPECT_EQ(std::strlen(data.name), 63u);
    EXPECT_STREQ(data.sourceTypeName, "");
    CommonScriptEventData named(0, "open", nullptr, "kt.Node");
    EXPECT_STREQ(named.sourceTypeName, "kt.Node");
}

} // namespace
