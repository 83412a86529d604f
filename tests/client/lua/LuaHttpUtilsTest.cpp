/*
 * Runs HttpUtils calls from Lua and checks which receiver hears a reply, and when a Lua handler id
 * is taken or given back. The fixture fetches the facade's receive command once, and reply()
 * pushes a reply into it as a notification, so delivery happens inside the call and its result can
 * be read at once. Scripts append what they hear to the Lua table got, which the tests dump and
 * compare. Handler ownership is measured by counting entries in a Lua registry table before and
 * after. Deleting the facade in TearDown lets the next test start with a new command.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "client/mvc/MvcTestSupport.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/HttpUtils.h"
#include "game/NetRecvCommand.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "mvc/patterns/SimpleCommand.h"
#include "net/ProtocolUtils.h"

namespace {

// Registry table that holds one entry for each Lua function referenced by id. A count that rises
// by one means a handler was kept, and an unchanged count means it was refused or given back.
const char kHandlers[] = "toluafix_refid_function_mapping";

// HttpUtils as scripts see it, against the application facade's "net_recv" command; replies are
// handed to the command directly (the round trip over HTTP is NetHttpUtils').
class LuaHttpUtils : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        // The cast yields null when the registered command is of another class, and the assertion
        // below then ends SetUp before a test can use the pointer.
        command = dynamic_cast<NetRecvCommand*>(&facade->retrieveCommand(CAppConsts::NET_RECV));
        ASSERT_NE(command, nullptr);
        // The prefixes tell the receivers apart: a function called by name logs 'f:' with tag and
        // data, while the two handlers log their own name and the event.
        run("got = {}\n"
            "function onReply(tag, data, length, code) got[#got + 1] = 'f:' .. tag .. ':' .. data end\n"
            "function first(event, msg) got[#got + 1] = 'first:' .. event end\n"
            "function second(event, msg) got[#got + 1] = 'second:' .. event end");
    }
    void TearDown() override
    {
        delete facade;
        LuaTest::TearDown();
    }
    void reply(const char* tag, const char* data)
    {
        // The body lives on this stack frame and is passed by pointer, so it is valid just for the
        // duration of sendNotification. The length is counted up to the terminator, for example 1
        // for "x".
        ProtocolUtils body(tag, data, static_cast<uint32_t>(std::char_traits<char>::length(data)), 0);
        facade->sendNotification(CAppConsts::NET_RECV, &body, "");
    }

    AppFacade* facade = nullptr;
    NetRecvCommand* command = nullptr;
};

TEST_F(LuaHttpUtils, TheFirstReceiverOfATagStaysAndALaterHandlerIsReleased)
{
    // Counts are compared with this starting value, so entries that exist before the test do not
    // matter.
    const int handlers = registryEntryCount(kHandlers);
    run("HttpUtils:registerNetRecvScriptHandler('/shop', first)");
    EXPECT_EQ(registryEntryCount(kHandlers), handlers + 1);
    // Both later registrations for the tag must lose to the first: the refused handler gives its
    // id back, so the count stays at one above the start, and the reply below reaches first alone.
    run("HttpUtils:registerNetRecvScriptHandler('/shop', second)");
    run("HttpUtils:registerNetRecvScriptCallback('/shop', 'onReply')");
    EXPECT_EQ(registryEntryCount(kHandlers), handlers + 1);
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('/shop')"), "true");
    reply("/shop", "x");
    EXPECT_EQ(dump("got"), R"({[1]="first:HTTP_NET_EVENT"})");

    // A name is the receiver's own copy; unregistering releases the handler.
    run("HttpUtils:unregisterProtocolCallback('/shop')");
    EXPECT_EQ(registryEntryCount(kHandlers), handlers);
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('/shop')"), "false");
    // "onReply" and "clobber" both have seven characters, so the assignment overwrites the same
    // storage. A receiver that had kept the pointer would look for a function called clobber, and
    // got[2] would stay nil.
    std::string name = "onReply";
    HttpUtils::registerNetRecvScriptCallback("/shop", name.c_str());
    name = "clobber";
    reply("/shop", "y");
    EXPECT_EQ(dump("got[2]"), R"("f:/shop:y")");
    EXPECT_EQ(stackTop(), 0);
}

// A receiver that unregisters its own tag (a one-shot reply) destroys itself during delivery;
// nothing of it is touched afterwards, and the next reply finds no receiver.
TEST_F(LuaHttpUtils, AReceiverMayUnregisterItsOwnTagWhileItRuns)
{
    const int handlers = registryEntryCount(kHandlers);
    run("function once(tag, data) got[#got + 1] = 'f:' .. data HttpUtils:unregisterProtocolCallback(tag) end\n"
        "HttpUtils:registerNetRecvScriptCallback('/once', 'once')\n"
        "HttpUtils:registerNetRecvScriptHandler('/one', function(event, msg)"
        "  got[#got + 1] = 'h:' .. event HttpUtils:unregisterProtocolCallback('/one') end)");
    // The first round delivers to both receivers, and each removes itself. The second round must
    // add nothing, so got ends with two entries rather than four.
    for (int i = 0; i < 2; ++i) {
        reply("/once", "a");
        reply("/one", "b");
    }
    EXPECT_EQ(dump("got"), R"({[1]="f:a",[2]="h:HTTP_NET_EVENT"})");
    // The handler's id is given back although the function was running when it unregistered
    // itself. The receiver registered by name never took an id.
    EXPECT_EQ(registryEntryCount(kHandlers), handlers);
    EXPECT_FALSE(command->isExistProtocol("/once"));
    EXPECT_FALSE(command->isExistProtocol("/one"));
    EXPECT_EQ(stackTop(), 0);
}

// A script cannot take over a built-in receiver.
TEST_F(LuaHttpUtils, BuiltInTagsKeepTheirReceivers)
{
    const int handlers = registryEntryCount(kHandlers);
    run("HttpUtils:registerNetRecvScriptHandler('NET_ERROR', first)");
    run("HttpUtils:registerNetRecvScriptCallback('/bc_match', 'onReply')");
    EXPECT_EQ(registryEntryCount(kHandlers), handlers);
    // Both replies are still sent, so an empty got shows that neither script function was attached
    // next to the built-in receiver.
    reply("NET_ERROR", "e");
    reply("/bc_match", "b");
    EXPECT_EQ(dump("got"), "{}");
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('NET_ERROR')"), "true");
}

TEST_F(LuaHttpUtils, EmptyAndNilTagsAreIgnored)
{
    // The watcher listens for the send notification and writes to this log. Its own registration
    // being the sole entry afterwards proves that neither sendNetData call raised a notification.
    Mvc::test::Log log;
    facade->registerMediator(new Mvc::test::TestMediator("watcher", {CAppConsts::NET_SEND}, &log));
    const int handlers = registryEntryCount(kHandlers);
    run("HttpUtils:sendNetData('', 'x')\n"
        "HttpUtils:sendNetData(nil, 'x')\n"
        "HttpUtils:registerNetRecvScriptCallback('', 'onReply')\n"
        "HttpUtils:registerNetRecvScriptCallback(nil, 'onReply')\n"
        "HttpUtils:registerNetRecvScriptHandler(nil, first)\n"
        "HttpUtils:unregisterProtocolCallback('')");
    EXPECT_EQ(log, (Mvc::test::Log{"watcher:register"}));
    EXPECT_EQ(registryEntryCount(kHandlers), handlers);
    EXPECT_FALSE(command->isExistProtocol(""));
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('')"), "false");
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol(nil)"), "false");

    // A handler takes the empty tag, though it never counts as registered for scripts.
    run("HttpUtils:registerNetRecvScriptHandler('', first)");
    // The command and the script query disagree here on purpose: the receiver exists and holds a
    // handler id, yet isRegistedProtocol answers false for an empty tag before and after.
    EXPECT_TRUE(command->isExistProtocol(""));
    EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('')"), "false");
    EXPECT_EQ(registryEntryCount(kHandlers), handlers + 1);
    // removeMediator hands the mediator back and the caller deletes it. This has to happen while
    // log, which the mediator points to, is still in scope.
    delete facade->removeMediator("watcher");
}

TEST_F(LuaHttpUtils, SendRaisesNetSendWithTheTagAndBody)
{
    std::string seen;
    auto* watcher = new Mvc::test::TestMediator("watcher", {CAppConsts::NET_SEND});
    // Copies the fields into one text during the notification, so nothing of the body is needed
    // after the call returns.
    watcher->onHandle = [&seen](const Mvc::Interfaces::INotification& notification) {
        const auto* body = static_cast<const ProtocolUtils*>(notification.getBody());
        seen = std::string(body->proTag) + "|" + body->pData + "|" + std::to_string(body->uLen) + "|" +
               std::to_string(body->errCode) + "|" + notification.getType();
    };
    facade->registerMediator(watcher);
    run("HttpUtils:sendNetData('/mail', 'id=3')");
    // The length is 0 although "id=3" has four bytes, so a receiver of this notification has to
    // read pData up to its terminator. The error code is 0 and the notification type is empty.
    EXPECT_EQ(seen, "/mail|id=3|0|0|");
    delete facade->removeMediator("watcher");
}

// Without the command, or with one of another class, nothing is registered and no handler id is
// taken.
TEST_F(LuaHttpUtils, WithoutTheReceiveCommandEverythingIsIgnored)
{
    // A valid command that is not a NetRecvCommand, which makes recvCommand() answer null just as
    // a missing command does.
    class OtherCommand : public Mvc::Patterns::SimpleCommand
    {
    };
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "another command" : "no command");
        // From here on the fixture's command pointer dangles, so this test asks
        // HttpUtils::recvCommand() instead.
        delete facade->removeCommand(CAppConsts::NET_RECV);
        if (replace)
            facade->registerCommand(CAppConsts::NET_RECV, new OtherCommand());
        EXPECT_EQ(HttpUtils::recvCommand(), nullptr);
        const int handlers = registryEntryCount(kHandlers);
        run("HttpUtils:registerNetRecvScriptHandler('/a', first)\n"
            "HttpUtils:registerNetRecvScriptCallback('/a', 'onReply')\n"
            "HttpUtils:unregisterProtocolCallback('/a')");
        EXPECT_EQ(dump("HttpUtils:isRegistedProtocol('/a')"), "false");
        EXPECT_EQ(registryEntryCount(kHandlers), handlers);
    }
}

TEST_F(LuaHttpUtils, WrongArgumentsAreScriptErrors)
{
    // The last case uses a dot instead of a colon, so the tag lands in the place of self and the
    // real argument is missing.
    const char* cases[] = {"HttpUtils:registerNetRecvScriptHandler('/a', 'not a function')",
                           "HttpUtils:registerNetRecvScriptCallback('/a', {})", "HttpUtils:sendNetData({}, 'x')",
                           "HttpUtils.isRegistedProtocol('/a')"};
    for (const char* call : cases) {
        SCOPED_TRACE(call);
        // Compiling apart from running makes sure that the failure expected below comes from the
        // call and not from a syntax error.
        ASSERT_EQ(luaL_loadstring(L, call), 0);
        EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
        lua_settop(L, 0);
    }
    EXPECT_FALSE(command->isExistProtocol("/a"));
}

} // namespace
