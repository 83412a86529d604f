/*
 * Sends NET_RECV notifications through the application facade and checks who receives the reply: a
 * native callback, a named Lua function, a Lua handler or the scene on screen. The fixture starts
 * the Lua engine, then fetches the command from the facade, so a test registers its delegates on
 * the same object that later handles the notification. Delivery is synchronous: Lua receivers
 * append to the global table got, and the tests read it back right after sending.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "client/mvc/MvcTestSupport.h"
#include "game/AppFacade.h"
#include "game/BroadcastProxy.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "game/NetRecvCallbackDelegate.h"
#include "game/NetRecvCommand.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ToluaFix.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"
#include "scenes/GameSceneBase.h"

using namespace kite;

namespace {

// The bytes of a message the script was handed.
int msgBytes(lua_State* L)
{
    // A missing argument yields the null default, so the script gets nil, which differs from the
    // empty string an empty message would give.
    auto* message = static_cast<TransMsg*>(tolua_tousertype(L, 1, nullptr));
    if (!message)
        lua_pushnil(L);
    else
        lua_pushlstring(L, message->allData(), static_cast<size_t>(message->dataSize()));
    return 1;
}

// A scene that notes the errors it is told about.
class NetProbeScene : public GameSceneBase
{
public:
    void onNetError(const char* tag, const char* data, unsigned int length, unsigned char code) override
    {
        // The data is copied by length, so it need not end in a zero byte. The code is promoted to
        // int, so 7 is written as the digit "7" and not as a control character.
        errors.push_back(std::string(tag) + ":" + std::string(data, length) + ":" + std::to_string(code));
    }
    std::vector<std::string> errors;
};

class GlNetRecvCommand : public test::HeadlessDirectorFixture
{
protected:
    GlNetRecvCommand() : HeadlessDirectorFixture("net-recv", 32, 32) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        // tolua_open creates the registry tables that tolua_usertype writes into, so it has to run
        // first.
        tolua_open(L);
        tolua_usertype(L, "TransMsg");
        lua_register(L, "msgBytes", &msgBytes);
        test::runLua(L, "got = {}");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        // The pointer is borrowed from the facade. A pointer cast gives null on a type mismatch,
        // so the assertion below catches a different command under this name.
        command = dynamic_cast<NetRecvCommand*>(&facade->retrieveCommand(CAppConsts::NET_RECV));
        ASSERT_NE(command, nullptr);
    }
    void TearDown() override
    {
        // The mediator exists when a test has called showScene. Removing it hands it back, and
        // deleting it is left to the caller.
        if (facade->hasMediator("main_mediator"))
            delete facade->removeMediator("main_mediator");
        // The facade goes while the Lua engine is still running, so whatever is destroyed with it
        // can still reach the Lua state.
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
    }
    void receive(const char* tag, const char* data, uint32_t length, uint8_t code = 0)
    {
        // The body lives on the stack for the length of the call, so receivers must copy what they
        // want to keep. The separate length lets the data hold zero bytes or be null.
        ProtocolUtils body(tag, data, length, code);
        facade->sendNotification(CAppConsts::NET_RECV, &body, "");
    }
    // Makes the new scene current by registering it as the view of a main mediator. The caller
    // must not delete the scene, whose creation reference goes to the autorelease pool.
    NetProbeScene* showScene()
    {
        auto* scene = new NetProbeScene();
        EXPECT_TRUE(scene->init());
        scene->autorelease();
        facade->registerMediator(new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene)));
        return scene;
    }
    int handlerFor(const std::string& function)
    {
        // The text is a function expression; assigning it to a global is a way to get its value
        // onto the stack. The next call overwrites the global, but the reference taken below keeps
        // this function alive under its own id.
        test::runLua(L, "handlerFunction = " + function);
        lua_getglobal(L, "handlerFunction");
        const int handler = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_pop(L, 1);
        return handler;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    NetRecvCommand* command = nullptr;
};

TEST_F(GlNetRecvCommand, TheBuiltInTagsCannotBeTakenAndUnregisteringNothingSucceeds)
{
    for (const char* tag : {"NET_ERROR", "net_event", "/bc_match", "/bc_cup", "/bc_train", "/bc_quality", "/bc_tac_up",
                            "/bc_skill_up", "/bc_equip_up", "/bc_rand_card", "/bc_vip_change"}) {
        EXPECT_TRUE(command->isExistProtocol(tag)) << tag;
        auto* mine = new NetRecvCallbackDelegate();
        EXPECT_FALSE(command->registerProtocolCallback(tag, mine)) << tag;
        // A refused registration does not take ownership, so the delegate still belongs to the
        // test.
        delete mine;
    }
    // The "/bc_" prefix alone does not make a tag built in; the listed names are matched in full.
    EXPECT_FALSE(command->isExistProtocol("/bc_other"));
    EXPECT_TRUE(command->unregisterProtocolCallback("/never"));
}

// The first receiver that is set runs: native, else the Lua function, else the Lua handler.
TEST_F(GlNetRecvCommand, RepliesReachTheirReceiverByTag)
{
    std::vector<std::string> native;
    auto* callback = new NetRecvCallbackDelegate();
    callback->callback = [&native](const char* tag, const char* data, unsigned int length, unsigned char code) {
        native.push_back(std::string(tag) + "|" + std::string(data, length) + "|" + std::to_string(code));
    };
    // Set along with the native callback to prove precedence: if the Lua function ran too, "wrong"
    // would become the first entry of got and break the checks below.
    callback->functionName = "notCalled";
    ASSERT_TRUE(command->registerProtocolCallback("native", callback));

    test::runLua(L, "function onReply(tag, data, length, code) got[#got + 1] = tag .. '|' .. #data .. '|' .. "
                    "string.byte(data, 2) .. '|' .. length .. '|' .. code end\n"
                    "function notCalled() got[#got + 1] = 'wrong' end");
    auto* function = new NetRecvCallbackDelegate();
    function->functionName = "onReply";
    ASSERT_TRUE(command->registerProtocolCallback("fn", function));

    auto* handler = new NetRecvCallbackDelegate();
    handler->handler = handlerFor("function(event, msg) got[#got + 1] = event .. '|' .. msgBytes(msg) end");
    ASSERT_TRUE(command->registerProtocolCallback("h", handler));

    // The zero in the middle shows up any step that treats the data as a C string, since "y" and
    // the rest would be lost.
    const char bytes[] = {'x', '\0', 'y'};
    receive("native", bytes, 3, 9);
    receive("fn", bytes, 3, 1);
    receive("h", bytes, 3, 2);
    // A tag without a receiver is dropped quietly; it adds nothing to native or got.
    receive("nobody", bytes, 3, 0);
    EXPECT_EQ(native, (std::vector<std::string>{std::string("native|x\0y|9", 12)}));
    // Layout of the message for a handler: tag length in two bytes, low byte first (1, 0), the tag
    // "h", the three data bytes, the data length in four bytes (3, 0, 0, 0), then the code 2. That
    // makes 11 bytes.
    const std::string expectedMessage =
        std::string("\x01\x00h", 3) + std::string(bytes, 3) + std::string("\x03\x00\x00\x00\x02", 5);
    lua_getglobal(L, "got");
    lua_rawgeti(L, -1, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "fn|3|0|3|1");
    // The first entry now lies on top of the table, so got has moved from -1 to -2.
    lua_rawgeti(L, -2, 2);
    size_t length = 0;
    // The message holds zero bytes, so its length must be asked for; a plain C string would end
    // after the first byte.
    const char* text = lua_tolstring(L, -1, &length);
    EXPECT_EQ(std::string(text, length), "HTTP_NET_EVENT|" + expectedMessage);
    lua_settop(L, 0);
}

TEST_F(GlNetRecvCommand, AnEmptyReplyArrivesAsAnEmptyStringAndZero)
{
    test::runLua(L, "function onReply(tag, data, length, code) got[#got + 1] = tag .. '[' .. data .. ']' .. length "
                    "end");
    auto* function = new NetRecvCallbackDelegate();
    function->functionName = "onReply";
    command->registerProtocolCallback("fn", function);
    auto* handler = new NetRecvCallbackDelegate();
    handler->handler = handlerFor("function(event, msg) got[#got + 1] = #msgBytes(msg) end");
    command->registerProtocolCallback("h", handler);
    auto* empty = new NetRecvCallbackDelegate();
    // A delegate with no receiver set still registers, and its reply leaves no entry in got.
    command->registerProtocolCallback("empty", empty);
    receive("fn", nullptr, 0);
    receive("h", "", 0);
    receive("empty", "z", 1);
    // Even without data the handler's message has its frame: 2 bytes of tag length, 1 of tag, 0 of
    // data, 4 of data length and 1 of code, 8 in all.
    EXPECT_EQ(test::dumpLua(L, "got"), R"({[1]="fn[]0",[2]=8})");
}

// Replacing or dropping a receiver releases its Lua handler.
TEST_F(GlNetRecvCommand, UnregisteringReleasesTheHandler)
{
    auto* handler = new NetRecvCallbackDelegate();
    // The id is kept apart from the delegate, which the test no longer touches once it is
    // unregistered.
    const int id = handlerFor("function() end");
    handler->handler = id;
    command->registerProtocolCallback("h", handler);
    EXPECT_TRUE(command->unregisterProtocolCallback("h"));
    EXPECT_FALSE(command->isExistProtocol("h"));
    // Pushes the function stored under the id, or nil once the reference has been released.
    toluafix_get_function_by_refid(L, id);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(GlNetRecvCommand, WaitingGoesUpForEverySendAndDownForEveryReply)
{
    Mvc::test::Log log;
    auto* watcher = new Mvc::test::TestMediator("watcher", {CAppConsts::SHOW_WAITING, CAppConsts::HIDE_WAITING}, &log);
    facade->registerMediator(watcher);
    receive("nobody", "a", 1);
    receive("NET_ERROR", "b", 1);
    // A send without a body does not raise the waiting sign: the log below has no show entry. The
    // two hide entries come from the replies, one of them for a tag nobody receives.
    facade->sendNotification(CAppConsts::NET_SEND, nullptr, "");
    EXPECT_EQ(log, (Mvc::test::Log{"watcher:register", "watcher:hide_waiting", "watcher:hide_waiting"}));
    // The watcher writes to the local log, so it has to go before the log does.
    delete facade->removeMediator("watcher");
}

// Errors, connection events and broadcasts go to the scene on screen, and nowhere without one.
TEST_F(GlNetRecvCommand, TheBuiltInReceiversReachTheCurrentScene)
{
    // No scene is current yet, so this error is lost; the list below holds just the second one.
    receive("NET_ERROR", "lost", 4, 7);
    NetProbeScene* scene = showScene();
    receive("NET_ERROR", "lost", 4, 7);
    EXPECT_EQ(scene->errors, (std::vector<std::string>{"NET_ERROR:lost:7"}));

    scene->registeScriptFunctionHandler(
        handlerFor("function(event, msg) got[#got + 1] = event .. '|' .. string.byte(msgBytes(msg), 1) end"));
    const char connected[] = {1};
    // The handler reports the first byte of its message, here the 1 that was sent. A leading tag
    // length, as in the reply messages, would read 9 for this tag.
    receive("net_event", connected, 1);
    receive("other_tag", connected, 1);
    EXPECT_EQ(test::dumpLua(L, "got"), R"({[1]="NET_EVENT|1"})");
    scene->registeScriptFunctionHandler(0);

    auto& proxy = dynamic_cast<BroadcastProxy&>(facade->retrieveProxy(BroadcastProxy::BROADCAST_PROXY));
    // A broadcast is queued in the proxy with its tag, data and code, and can be popped from
    // there.
    receive("/bc_vip_change", "vip", 3, 1);
    const BroadcastProxy::BroUtils* queued = proxy.popBroadcast();
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->tag, "/bc_vip_change");
    EXPECT_EQ(queued->data, "vip");
    EXPECT_EQ(queued->code, 1);
}

} // namespace
