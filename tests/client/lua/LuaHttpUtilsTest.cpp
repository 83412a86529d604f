#include <gtest/gtest.h>

#include <string>

#include "app/AppFacade.h"
#include "lua/HttpUtils.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "mvc/patterns/Facade.h"

namespace {

const char kFunctions[] = "toluafix_refid_function_mapping";

// HTTP receivers registered from scripts on the facade's "net_recv" command: every handler id a
// registration takes is either kept by a receiver or given back at once.
class LuaHttpUtils : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
    }
    void TearDown() override
    {
        if (Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
            delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        LuaTest::TearDown();
    }
};

TEST_F(LuaHttpUtils, ATagKeepsItsFirstReceiverAndTheSecondHandlerIsReleased)
{
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    const int before = registryEntryCount(kFunctions);
    run("HttpUtils:registerNetRecvScriptHandler('t', function() end)");
    EXPECT_EQ(registryEntryCount(kFunctions), before + 1);
    run("HttpUtils:registerNetRecvScriptHandler('t', function() end)");
    EXPECT_EQ(registryEntryCount(kFunctions), before + 1) << "the second id went back";
    run("HttpUtils:registerNetRecvScriptCallback('t', 'later')");
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('t')"), "true");
    run("HttpUtils:unregisterProtocolCallback('t')");
    EXPECT_EQ(registryEntryCount(kFunctions), before) << "unregistering releases the kept id";
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('t')"), "false");
    // Any tag but nil takes a handler; the empty one too.
    run("HttpUtils:registerNetRecvScriptHandler('', function() end)");
    EXPECT_EQ(registryEntryCount(kFunctions), before + 1);
    run("HttpUtils:registerNetRecvScriptHandler(nil, function() end)");
    EXPECT_EQ(registryEntryCount(kFunctions), before + 1) << "a nil tag takes no id";
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaHttpUtils, WithoutTheFacadeNothingIsKeptAndNoFacadeIsMade)
{
    ASSERT_FALSE(Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY));
    const int before = registryEntryCount(kFunctions);
    run("HttpUtils:registerNetRecvScriptHandler('t', function() end)"
        "HttpUtils:registerNetRecvScriptCallback('t', 'f')"
        "HttpUtils:sendNetData('t', 'body')"
        "HttpUtils:unregisterProtocolCallback('t')");
    EXPECT_EQ(registryEntryCount(kFunctions), before) << "the handler id went back";
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('t')"), "false");
    EXPECT_FALSE(Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY));
}

} // namespace
