/*
 * Checks how application events travel from BexaApp to a Lua handler, whether native code or a
 * script raises them. Handlers append what they receive to the global table events, which the
 * tests dump afterwards. The BexaApp instance and the handler registry are shared between tests,
 * so TearDown takes the handlers off again. The last test uses no Lua fixture and covers the case
 * without a script engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "base/ScriptEngineManager.h"
#include "game/BexaApp.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ScriptHandlerMgr.h"

namespace {

// Application events reach the one call-function handler scripts register on BexaApp.
class LuaAppEvents : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        run("events = {}");
    }
    void TearDown() override
    {
        // Handlers are filed under the object's Ref pointer, the same base the script casts to
        // when registering. They are removed while the Lua state they refer to is still open.
        kite::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<kite::Ref*>(BexaApp::getInstance()));
        LuaTest::TearDown();
    }
    // Records type, name and value type of each event, and keeps the last data object in the
    // global kept so a test can use it after the call.
    void listen()
    {
        run("ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), 'kt.Ref'), "
            "function(data)"
            "  events[#events + 1] = {tolua.type(data), data:getTag(), tolua.type(data:getValue())}"
            "  kept = data "
            "end, 2)");
    }
};

TEST_F(LuaAppEvents, EventBeforeAnyHandlerReachesNoOne)
{
    BexaApp::getInstance()->notifyAppEvent("AppWillEnterForeground");
    run("BexaApp:getInstance():notifyAppEvent('FromScript')");
    EXPECT_EQ(dump("events"), "{}");
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaAppEvents, HandlerGetsEachEventsNameAsBexaAppData)
{
    listen();
    BexaApp::getInstance()->notifyAppEvent("AppWillEnterForeground");
    BexaApp::getInstance()->notifyAppEvent("LauncherSceneOnEnter");
    // An empty name is still an event and reaches the handler like the others.
    BexaApp::getInstance()->notifyAppEvent("");
    run("BexaApp:getInstance():notifyAppEvent('FromScript')");
    EXPECT_EQ(dump("events"), R"({[1]={[1]="BexaAppData",[2]="AppWillEnterForeground",[3]="kite::Value"},)"
                              R"([2]={[1]="BexaAppData",[2]="LauncherSceneOnEnter",[3]="kite::Value"},)"
                              R"([3]={[1]="BexaAppData",[2]="",[3]="kite::Value"},)"
                              R"([4]={[1]="BexaAppData",[2]="FromScript",[3]="kite::Value"}})");
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaAppEvents, DataDoesNotOutliveItsCall)
{
    listen();
    BexaApp::getInstance()->notifyAppEvent("Once");
    // kept still holds the Lua value, but the native object behind it is gone once notifyAppEvent
    // returns, so the method call fails on its self check.
    run("ok, message = pcall(function() return kept:getTag() end)");
    EXPECT_EQ(dump("ok"), "false");
    EXPECT_NE(dump("message").find("invalid 'self' in function 'getTag'"), std::string::npos) << dump("message");
}

TEST_F(LuaAppEvents, FailingHandlerLeavesLaterEventsAlone)
{
    run("ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), 'kt.Ref'), "
        "function(data)"
        "  events[#events + 1] = data:getTag()"
        "  if data:getTag() == 'bad' then error('handler failed') end "
        "end, 2)");
    // Only the difference counts, so errors from earlier work on this stack do not matter.
    const unsigned int errorsBefore = stack->getErrorCount();
    BexaApp::getInstance()->notifyAppEvent("bad");
    BexaApp::getInstance()->notifyAppEvent("good");
    // The name is appended before the handler raises, so "bad" is listed too, and the failure
    // neither unregisters the handler nor leaves anything on the stack.
    EXPECT_EQ(dump("events"), R"({[1]="bad",[2]="good"})");
    EXPECT_EQ(stack->getErrorCount(), errorsBefore + 1);
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaAppEvents, WrongCallsRaiseTheBindingErrors)
{
    run("ok1, m1 = pcall(function() BexaApp:getInstance():notifyAppEvent() end)"
        "ok2, m2 = pcall(function() BexaApp:getInstance():notifyAppEvent({}) end)"
        "ok3, m3 = pcall(function() BexaApp.notifyAppEvent(nil, 'x') end)");
    // Self counts as argument 1, which is why the missing or mistyped name is reported as argument
    // #2.
    EXPECT_EQ(dump("{ok1, ok2, ok3}"), "{[1]=false,[2]=false,[3]=false}");
    EXPECT_NE(dump("m1").find("argument #2 is '[no object]'; 'string' expected."), std::string::npos) << dump("m1");
    EXPECT_NE(dump("m2").find("argument #2 is 'table'; 'string' expected."), std::string::npos) << dump("m2");
    EXPECT_NE(dump("m3").find("invalid 'self' in function 'notifyAppEvent'"), std::string::npos) << dump("m3");
}

TEST(LuaAppEventsWithoutEngine, EventsAreDroppedWithoutAScriptEngine)
{
    // The test means something only if no earlier one left an engine behind, so that is asserted
    // first; afterwards it is enough that the call returns.
    ASSERT_EQ(kite::ScriptEngineManager::peekInstance() ? kite::ScriptEngineManager::peekInstance()->getScriptEngine()
                                                        : nullptr,
              nullptr);
    BexaApp::getInstance()->notifyAppEvent("AppWillEnterForeground");
}

} // namespace
