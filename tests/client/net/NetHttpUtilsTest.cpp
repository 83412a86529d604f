#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Scheduler.h"
#include "client/net/NetTestSupport.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "net/NetManager.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "scenes/GameSceneBase.h"
#include "support/BackendProcess.h"

using kite::test::hexOf;

namespace {

// bytes(msg): the whole of a TransMsg a handler was given, as hex.
int bytes(lua_State* L)
{
    const auto* message = static_cast<const TransMsg*>(tolua_tousertype(L, 1, nullptr));
    const std::string hex = message ? hexOf(std::string(message->allData(), message->dataSize())) : "(none)";
    lua_pushstring(L, hex.c_str());
    return 1;
}

// The scene on screen, noting the network errors the "net_recv" command hands it.
class ErrorScene : public GameSceneBase
{
public:
    void onNetError(const char* tag, const char* data, unsigned int length, unsigned char code) override
    {
        errors.push_back({tag, std::string(data, length), code});
    }
    std::vector<kite::test::NetRecvSeen> errors;
};

// Scripts send through HttpUtils to the demo backend's platform endpoint and get the reply back
// through their receivers.
class NetHttpUtils : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        ASSERT_TRUE(backend.running()) << backend.error();
        tolua_TcpNetManual_open(L);
        lua_register(L, "bytes", bytes);
        run("got = {}");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        scene = new ErrorScene();
        facade->registerMediator(new BaseSceneMediator("probe-scene", static_cast<GameSceneBase*>(scene)));
        ASSERT_EQ(facade->getCurrentGameScene(), scene);
        NetManager::getInstance()->setUrl(backend.httpUrl() + "/plat/");
    }
    void TearDown() override
    {
        NetManager::destroyInstance();
        for (int i = 0; i < 10; ++i)
            frame();
        delete facade->removeMediator("probe-scene");
        scene->release();
        delete facade;
        kite::shutdownEngine();
        LuaTest::TearDown();
    }
    void frame()
    {
        kite::Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < until)
            frame();
        return done();
    }
    int replies() { return std::stoi(dump("#got")); }

    kite::test::BackendProcess backend;
    kite::test::FacadeNetEvents wiring;
    AppFacade* facade = nullptr;
    ErrorScene* scene = nullptr;
};

TEST_F(NetHttpUtils, RepliesReachTheLuaFunctionOrHandlerOfTheirTag)
{
    run("function onEcho(tag, data, length, code) got[#got + 1] = {tag, data, length, code} end\n"
        "HttpUtils:registerNetRecvScriptCallback('echo', 'onEcho')\n"
        "HttpUtils:registerNetRecvScriptHandler('ping', function(event, msg)"
        "  got[#got + 1] = {event, bytes(msg)} end)\n"
        "HttpUtils:sendNetData('echo', 'hello')");
    ASSERT_TRUE(pumpUntil([this] { return replies() == 1; }));
    EXPECT_EQ(dump("got[1]"), R"({[1]="echo",[2]="hello",[3]=5,[4]=0})");

    // The handler's message: the tag as a counted text, the data, its length, the code.
    run("HttpUtils:sendNetData('ping', '')");
    ASSERT_TRUE(pumpUntil([this] { return replies() == 2; }));
    EXPECT_EQ(dump("got[2]"), R"({[1]="HTTP_NET_EVENT",[2]="04 00 70 69 6E 67 70 6F 6E 67 04 00 00 00 00"})");
    EXPECT_TRUE(scene->errors.empty());
    EXPECT_TRUE(backend.waitForJournal({"\"platform\"", "\"tag\": \"ping\"", "\"size\": 0"}));
}

// A 404 is no reply to the tag: the tag's receiver hears nothing, and the scene's error hook gets
// "NET_ERROR" with the code, the tag and the reason.
TEST_F(NetHttpUtils, AStatusOutside2xxReachesTheErrorHookNotTheTagsReceiver)
{
    run("function onMissing(tag, data) got[#got + 1] = data end\n"
        "HttpUtils:registerNetRecvScriptCallback('no-such-tag', 'onMissing')\n"
        "HttpUtils:sendNetData('no-such-tag', 'x')");
    ASSERT_TRUE(pumpUntil([this] { return !scene->errors.empty(); }));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(replies(), 0);
    ASSERT_EQ(scene->errors.size(), 1u);
    EXPECT_EQ(scene->errors[0].tag, "NET_ERROR");
    EXPECT_EQ(hexOf(scene->errors[0].data), hexOf(NetManager::errorBody("no-such-tag", 404, "Not Found")));
    EXPECT_EQ(scene->errors[0].code, 0);
}

} // namespace
