#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "lua.hpp"

#include "base/Scheduler.h"
#include "client/net/NetTestSupport.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "scenes/GameSceneBase.h"
#include "support/PrintCase.h"

namespace {

constexpr unsigned short kOpcode = 9;

// A one-shot receiver unregisters its opcode from inside the delivery of its reply, as a script
// does: from the scene's script event that the launcher's native callback raises, from the end of
// a shown delay, or from the opcode's own function. The delivery then stops: the receivers after
// it are not called, and the record is read no more.
struct Case
{
    const char* name;
    // Lua run before the messages arrive; log collects what each receiver heard.
    const char* script;
    // Sets the record's native callback, as the launcher does; may be empty.
    std::function<void(NetCallbackDelegate&, GameSceneBase&)> native;
    // The first message's reply comes after a delay has been shown.
    bool delayed;
    const char* expected;
};
KITE_PRINT_CASE_BY_NAME(Case)

void raiseCheckRole(NetCallbackDelegate& record, GameSceneBase& scene)
{
    record.setNativeCallback(
        [&scene](TransMsg&, unsigned short) { scene.sendScriptEvent("CHECK_ROLE_SUCCESS", nullptr); });
}

const Case kCases[] = {
    {"the launcher's receiver raises an event whose handler unregisters",
     "function onScene(name) log[#log + 1] = name if name == 'CHECK_ROLE_SUCCESS' then "
     "NetUtils:unregisterProtocolCallback(9) end end\n"
     "function onReply() log[#log + 1] = 'function' end\n"
     "NetUtils:registerNetRecvScriptCallback(9, 'onReply')",
     raiseCheckRole, false, R"({[1]="CHECK_ROLE_SUCCESS"})"},
    {"the end of a shown delay reaches a handler that unregisters",
     "function onScene(name) log[#log + 1] = name if name == 'NET_OPCODE_DELAYING_END' then "
     "NetUtils:unregisterProtocolCallback(9) end end\n"
     "function onReply() log[#log + 1] = 'function' end\n"
     "NetUtils:registerNetRecvScriptCallback(9, 'onReply')",
     raiseCheckRole, true, R"({[1]="NET_OPCODE_DELAYING_BEGIN",[2]="NET_OPCODE_DELAYING_END"})"},
    {"a function that unregisters before the handler",
     "function onScene(name) log[#log + 1] = name end\n"
     "function onReply(msg, op) log[#log + 1] = 'function' NetUtils:unregisterProtocolCallback(op) end\n"
     "NetUtils:registerNetRecvScriptCallback(9, 'onReply')\n"
     "NetUtils:registerNetRecvScriptHandler(9, function() log[#log + 1] = 'handler' end)",
     nullptr, false, R"({[1]="function"})"},
    {"a function that replaces its record with a new one",
     "function onScene(name) log[#log + 1] = name end\n"
     "function onReply(msg, op) log[#log + 1] = 'function' NetUtils:unregisterProtocolCallback(op)"
     " NetUtils:registerNetRecvScriptCallback(op, 'onNext') end\n"
     "function onNext(msg, op) log[#log + 1] = 'next' NetUtils:unregisterProtocolCallback(op) end\n"
     "NetUtils:registerNetRecvScriptCallback(9, 'onReply')\n"
     "NetUtils:registerNetRecvScriptHandler(9, function() log[#log + 1] = 'handler' end)",
     nullptr, false, R"({[1]="function",[2]="next"})"},
};

class LuaNetReceiverUnregisters : public kite::test::LuaTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        session = GameSession::getInstance();
        run("log = {}");
    }
    void TearDown() override
    {
        GameSession::destroyInstance();
        LuaTest::TearDown();
    }

    GameSession* session = nullptr;
};

TEST_P(LuaNetReceiverUnregisters, TheReplyStopsAtTheUnregistering)
{
    const Case& c = GetParam();
    kite::test::NetRecvProbe probe; // the application facade, which hands delays to the scene
    auto* scene = new GameSceneBase();
    scene->registeScriptFunctionHandler(handlerOf("function(name) onScene(name) end"));
    probe.facade->registerMediator(new BaseSceneMediator("probe-scene", scene));
    run(c.script);
    NetCallbackDelegate* record = session->findRegisterProtocolCallback(kOpcode);
    ASSERT_NE(record, nullptr);
    if (c.native)
        c.native(*record, *scene);

    if (c.delayed) {
        TransMsg request;
        session->sendData(kOpcode, 0, request);
        kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
        for (int i = 0; i < 14; ++i)
            scheduler->update(0.05f);
        ASSERT_TRUE(record->isDelayingShown());
    }
    session->onPackage(kOpcode, "abc", 3);
    session->onPackage(kOpcode, "abc", 3);
    EXPECT_EQ(dump("log"), c.expected);
    EXPECT_FALSE(session->isExistProtocol(kOpcode));
    EXPECT_EQ(stackTop(), 0);

    delete probe.facade->removeMediator("probe-scene");
    scene->registeScriptFunctionHandler(0);
    scene->release();
}

INSTANTIATE_TEST_SUITE_P(Receivers, LuaNetReceiverUnregisters, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

} // namespace
