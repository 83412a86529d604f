/*
 * Tests the NetUtils Lua binding against a live GameSession: registering receivers by function
 * name or handler, sending messages, and the events for slow replies. Packages are mostly fed in
 * through onPackage, which delivers before it returns, and scripts collect what they hear in the
 * Lua table log. One test connects to a local peer to see the bytes that are really sent. The
 * delay test moves the scheduler by hand, so no real time has to pass. Destroying the session
 * after each test drops its records before the Lua fixture is torn down.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Scheduler.h"
#include "client/net/NetTestSupport.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "scenes/GameSceneBase.h"

using kite::test::frameOf;
using kite::test::hexOf;
using kite::test::RawPeer;

namespace {

// peek(msg): the bytes of a TransMsg as hex, for checking what scripts were handed.
int peek(lua_State* L)
{
    // The lookup does not check the type, so peek must be given a TransMsg. The default of
    // nullptr, or a null object, ends up as "(gone)".
    const auto* message = static_cast<const TransMsg*>(tolua_tousertype(L, 1, nullptr));
    const std::string hex = message ? hexOf(std::string(message->allData(), message->dataSize())) : "(gone)";
    lua_pushstring(L, hex.c_str());
    return 1;
}

class LuaNetUtils : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        lua_register(L, "peek", peek);
        session = GameSession::getInstance();
        run("log = {}");
    }
    void TearDown() override
    {
        GameSession::destroyInstance();
        LuaTest::TearDown();
    }
    // Looks the id up in the function table, which pushes one value: the function, or something
    // else once the id has been released. The pop keeps the stack level, so the helper can be
    // called between other checks.
    bool handlerAlive(int handler)
    {
        toluafix_get_function_by_refid(L, handler);
        const bool alive = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return alive;
    }

    GameSession* session = nullptr;
};

TEST_F(LuaNetUtils, OneRecordServesFunctionAndHandlerAfterTheNativeCallback)
{
    run("function onSeven(msg, op) log[#log + 1] = {'f', tolua.type(msg), peek(msg), op} end");
    run("NetUtils:registerNetRecvScriptCallback(7, 'onSeven')");
    run("NetUtils:registerNetRecvScriptHandler(7, function(name, msg)"
        "  log[#log + 1] = {'h', name, tolua.type(msg), peek(msg)} end)");
    // The name and the handler were registered separately but share this one record, to which the
    // native callback is then added.
    NetCallbackDelegate* record = session->findRegisterProtocolCallback(7);
    ASSERT_NE(record, nullptr);
    record->setNativeCallback([this](TransMsg& message, unsigned short opcode) {
        // Reading moves only this copy's cursor.
        run("log[#log + 1] = {'n', " + std::to_string(message.readByte()) + ", " + std::to_string(opcode) + "}");
    });
    EXPECT_EQ(dump("NetUtils:isRegistedProtocol(7)"), "true");
    session->onPackage(7, "abc", 3);
    // The order is native callback, named function, handler, although the native one was set last.
    // It reads 'a', which is 97, and the two script receivers still see all three bytes.
    EXPECT_EQ(dump("log"), R"({[1]={[1]="n",[2]=97,[3]=7},)"
                           R"([2]={[1]="f",[2]="TransMsg",[3]="61 62 63",[4]=7},)"
                           R"([3]={[1]="h",[2]="NET_EVENT",[3]="TransMsg",[4]="61 62 63"}})");
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaNetUtils, ANewHandlerReleasesTheOldAndUnregisteringReleasesTheLast)
{
    run("NetUtils:registerNetRecvScriptHandler(8, function() end)");
    // The id is read before the second registration, because the record then holds the new id and
    // the old one could no longer be checked.
    const int first = session->findRegisterProtocolCallback(8)->getLuaHandler();
    ASSERT_TRUE(handlerAlive(first));
    run("NetUtils:registerNetRecvScriptHandler(8, function() end)");
    const int second = session->findRegisterProtocolCallback(8)->getLuaHandler();
    EXPECT_NE(first, second);
    EXPECT_FALSE(handlerAlive(first));
    EXPECT_TRUE(handlerAlive(second));
    run("NetUtils:unregisterProtocolCallback(8)");
    EXPECT_EQ(dump("NetUtils:isRegistedProtocol(8)"), "false");
    EXPECT_FALSE(handlerAlive(second));
}

TEST_F(LuaNetUtils, OpcodeZeroIsIgnored)
{
    run("NetUtils:registerNetRecvScriptCallback(0, 'f')");
    run("NetUtils:registerNetRecvScriptHandler(0, function() end)");
    EXPECT_FALSE(session->isExistProtocol(0));
    EXPECT_EQ(dump("NetUtils:isRegistedProtocol(0)"), "false");

    RawPeer peer;
    ASSERT_TRUE(session->connectServer("127.0.0.1", peer.port()));
    // The peer has to accept before the script sends, so that the bytes can be read from its side
    // of the connection.
    ASSERT_TRUE(peer.accept());
    // A script answers inside its receiver: opcode 0 sends nothing, opcode 9 sends the message.
    run("NetUtils:registerNetRecvScriptHandler(1, function(name, msg)"
        "  NetUtils:sendMessage(0, msg) NetUtils:sendMessage(9, msg) end)");
    session->onPackage(1, "hi", 2);
    // The frame for "hi" takes six bytes, two of them the payload. The script sends with opcode 0
    // first, so finding opcode 9 at the head of the stream and nothing behind it shows that the
    // first send wrote nothing.
    EXPECT_EQ(peer.read(6), frameOf(9, "hi"));
    EXPECT_EQ(peer.read(1, 200), "");
}

TEST_F(LuaNetUtils, WrongArgumentsAreScriptErrors)
{
    struct Case
    {
        const char* call;
        const char* function;
    } cases[] = {
        {"NetUtils:registerNetRecvScriptCallback('x', 'f')", "registerNetRecvScriptCallback"},
        {"NetUtils:registerNetRecvScriptHandler(3, 'not a function')", "registerNetRecvScriptHandler"},
        {"NetUtils:sendMessage(3, 'not a message')", "sendMessage"},
        {"NetUtils:isRegistedProtocol()", "isRegistedProtocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(luaL_loadstring(L, c.call), 0);
        const int failed = lua_pcall(L, 0, 0, 0);
        EXPECT_NE(failed, 0);
        if (failed) {
            // The message must name the called function, which shows that the binding's own
            // argument check raised the error.
            EXPECT_NE(std::string(lua_tostring(L, -1)).find(std::string("error in function '") + c.function + "'"),
                      std::string::npos)
                << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // The call with opcode 3 had a wrong handler argument, and it must fail without leaving a
    // record behind.
    EXPECT_FALSE(session->isExistProtocol(3));
}

// The loading timer tells the current scene's script, with the opcode as the body.
TEST_F(LuaNetUtils, DelayingEventsReachTheCurrentScene)
{
    kite::test::NetRecvProbe probe; // the application facade
    auto* scene = new GameSceneBase();
    scene->registeScriptFunctionHandler(
        handlerOf("function(name, msg) log[#log + 1] = {name, tolua.type(msg), peek(msg)} end"));
    auto* mediator = new BaseSceneMediator("probe-scene", scene);
    probe.facade->registerMediator(mediator);
    // The delay events go to whatever scene the facade calls current, so without this the log
    // checks would fail for an unrelated reason.
    ASSERT_EQ(probe.facade->getCurrentGameScene(), scene);

    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    // Steps the scheduler in slices of 0.05 seconds. The slack of 0.001 absorbs rounding in the
    // sum, so 0.2 gives exactly four updates and 0.7 gives fourteen.
    auto advance = [scheduler](float seconds) {
        for (float t = 0; t < seconds - 0.001f; t += 0.05f)
            scheduler->update(0.05f);
    };
    run("NetUtils:registerNetRecvScriptCallback(0x1234, 'nothing')");
    TransMsg message;
    // One send answered in time: no event.
    session->sendData(0x1234, 0, message);
    advance(0.2f);
    session->onPackage(0x1234, "", 0);
    // A full second after the reply still brings no event, so the answer has stopped the timer.
    advance(1.0f);
    EXPECT_EQ(dump("log"), "{}");
    // Two sends, one reply: the delay shows; the second reply ends it.
    session->sendData(0x1234, 0, message);
    session->sendData(0x1234, 0, message);
    // One of the two sends is still unanswered after this reply, so the timer keeps running and
    // the delay shows within the next 0.7 seconds.
    session->onPackage(0x1234, "", 0);
    advance(0.7f);
    // The body is the opcode as two bytes, low byte first: 0x1234 reads as "34 12".
    EXPECT_EQ(dump("log"), R"({[1]={[1]="NET_OPCODE_DELAYING_BEGIN",[2]="TransMsg",[3]="34 12"}})");
    session->onPackage(0x1234, "", 0);
    EXPECT_EQ(dump("log[2]"), R"({[1]="NET_OPCODE_DELAYING_END",[2]="TransMsg",[3]="34 12"})");
    // Destroying a record whose delay shows ends it too.
    session->sendData(0x1234, 0, message);
    advance(0.7f);
    run("NetUtils:unregisterProtocolCallback(0x1234)");
    // Entries 1 and 2 come from the previous round. This send adds a begin as entry 3, and
    // unregistering adds the end as entry 4.
    EXPECT_EQ(dump("#log"), "4");
    EXPECT_EQ(dump("log[4][1]"), R"("NET_OPCODE_DELAYING_END")");

    // The mediator goes first because it refers to the scene. The scene then drops its Lua handler
    // before the test gives up its own reference.
    delete probe.facade->removeMediator("probe-scene");
    scene->registeScriptFunctionHandler(0);
    scene->release();
}

} // namespace
