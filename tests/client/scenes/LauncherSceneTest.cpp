/*
 * Drives the launcher scene on a headless director and checks what it tells the Lua script, stores
 * on disk and sends over sockets. A scene made by name gets a Lua handler that turns each event
 * into a line of text in the global table events, and show() puts the scene on stage through a
 * mediator; the tests then read the tables back and compare. The login record, the server table,
 * the session and the facade are shared statics or singletons, so setup and teardown reset them
 * around each fixture test. The server table has to be in place before a launcher is made. Some
 * tests call the launcher directly or talk to a bare loopback peer, while others run a backend
 * process and turn the director's loop until an event arrives.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/Sprite.h"
#include "app/AppDelegate.h"
#include "base/EventCustom.h"
#include "base/UserDefault.h"
#include "client/net/NetTestSupport.h"
#include "client/update/UpdaterTestSupport.h"
#include "game/AppFacade.h"
#include "game/BexaApp.h"
#include "game/LauncherSceneMediator.h"
#include "game/MainMediator.h"
#include "game/RuntimeScene.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/NetUrl.h"
#include "net/TransMsg.h"
#include "platform/FileUtils.h"
#include "runtime/EventDispatcher.h"
#include "scenes/GameScene.h"
#include "scenes/LauncherScene.h"

using namespace kite;
using kite::test::frameOf;
using kite::test::hexOf;
using kite::test::RawPeer;

namespace {

// Lua global that renders a message as spaced hex. The handler calls it while the event is being
// delivered, so the recorded text does not depend on how long the message lives. A null pointer
// gives "(gone)" instead of a crash, which then shows up as a mismatch in the comparison.
int peek(lua_State* L)
{
    const auto* message = static_cast<const TransMsg*>(tolua_tousertype(L, 1, nullptr));
    const std::string hex = message ? hexOf(std::string(message->allData(), message->dataSize())) : "(gone)";
    lua_pushstring(L, hex.c_str());
    return 1;
}

// Encodes a string as the messages carry it: a two-byte length, low byte first, then the bytes
// without a terminator. "u-1" becomes 03 00 75 2D 31. The prefix holds just the low 16 bits of the
// size, so the text has to stay below 65536 bytes.
std::string bstr(const std::string& text)
{
    std::string bytes;
    bytes += static_cast<char>(text.size() & 0xFF);
    bytes += static_cast<char>((text.size() >> 8) & 0xFF);
    return bytes + text;
}

// Four bytes, lowest first, whatever the byte order of the host: 258 is 0x102 and becomes 02 01 00
// 00.
std::string u32(unsigned int value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A launcher on a headless director, with a Lua handler that records its script events
// ("NAME" or "NAME <hex of the message>") and the application events, a bundle at version
// 1.0.0, and a writable folder of its own.
class LauncherFixture : public test::HeadlessDirectorFixture
{
protected:
    LauncherFixture() : HeadlessDirectorFixture("launcher", 200, 100) {}

    // The order matters: the file fixture comes first because writable() is built from its folder,
    // and the Lua tables and peek have to exist before an event reaches a handler. The writable
    // path in use is saved before it is replaced, so that TearDown can put it back.
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so it has to be
        // checked here before the director is used.
        if (HasFatalFailure())
            return;
        files = std::make_unique<test::UpdaterFixture>();
        files->shipVersion("1.0.0\n");
        savedWritable = FileUtils::getInstance()->getWritablePath();
        std::filesystem::create_directories(writable());
        FileUtils::getInstance()->setWritablePath(writable());
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        tolua_TcpNetManual_open(L);
        lua_register(L, "peek", peek);
        // appEvents gets the tag of each application event in order of arrival. The handler is
        // attached to the BexaApp singleton, which is why TearDown removes it by that object
        // before the Lua engine stops.
        test::runLua(L,
                     "events = {} appEvents = {} "
                     "ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), 'kt.Ref'),"
                     "  function(data) appEvents[#appEvents + 1] = data:getTag() end, 2)");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        // The record is static and would otherwise carry the user, uuid or server of an earlier
        // test into this one.
        LauncherScene::_loginInfo = LauncherScene::LoginInfo();
        useServerXml("<server/>");
    }
    // Undoes SetUp from the outside in. The mediators go while the director, the facade and Lua
    // still work, since leaving a scene sends script events; the application handler goes before
    // the engine it calls into. The writable path is restored before files is reset, because it
    // points into that fixture's folder.
    void TearDown() override
    {
        for (Mvc::Interfaces::IMediator* mediator : registered)
            delete facade->removeMediator(mediator->getMediatorName());
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(BexaApp::getInstance()));
        GameSession::destroyInstance();
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        FileUtils::getInstance()->setWritablePath(savedWritable);
        files.reset();
        LauncherScene::_loginInfo = LauncherScene::LoginInfo();
    }

    // Ends in a slash, so the tests append file names directly. It needs files to be set.
    std::string writable() const { return files->folder.path() + "writable/"; }
    // A fresh server table read from the document.
    static void useServerXml(const std::string& xml)
    {
        // The table is a singleton, so the old one is released and its pointer cleared;
        // getInstance() then starts from an empty table and no endpoint of the previous document
        // is left over.
        if (NetUrl::sm_pUrl)
            NetUrl::sm_pUrl->release();
        NetUrl::sm_pUrl = nullptr;
        ASSERT_TRUE(NetUrl::getInstance()->configServerInfoFromData(xml.data(), xml.size()));
    }

    // Creates the scene through its class record, as the game does by name, and attaches the
    // recording handler. The checks here do not abort, because a function that returns a value
    // cannot use ASSERT; callers have to test the result for null. An event without a message is
    // recorded as its bare name, one with an empty message as the name and a trailing space.
    LauncherScene* makeLauncher()
    {
        RuntimeScene* record = RuntimeScene::load("LauncherScene");
        EXPECT_NE(record, nullptr);
        auto* scene = record ? dynamic_cast<LauncherScene*>(record->createObject()) : nullptr;
        EXPECT_NE(scene, nullptr);
        if (scene)
            scene->registeScriptFunctionHandler(handlerOf("function(name, msg)"
                                                          "  events[#events + 1] = msg and (name .. ' ' .. peek(msg))"
                                                          "    or name end"));
        return scene;
    }
    // On screen through its scene mediator, as a scene change puts it.
    void show(GameSceneBase* scene, bool launcher = true)
    {
        // As a scene change does: the shown scene's mediator goes first, so none outlives its scene.
        if (!registered.empty()) {
            delete facade->removeMediator(registered.back()->getMediatorName());
            registered.pop_back();
        }
        Mvc::Interfaces::IMediator* mediator = nullptr;
        if (launcher)
            mediator = new LauncherSceneMediator("launcher" + std::to_string(registered.size()), scene);
        else
            mediator = new MainMediator("main" + std::to_string(registered.size()), scene);
        // Registering the mediator is what brings the scene on stage. The single turn of the loop
        // after it lets the exit and enter events happen, so a test can compare them as soon as
        // show() returns.
        facade->registerMediator(mediator);
        registered.push_back(mediator);
        director->mainLoop();
    }
    int handlerOf(const std::string& function) { return test::handlerOfLua(L, function); }
    // Frames until `done` holds or the time is up.
    bool runUntil(const std::function<bool()>& done, double seconds = 20)
    {
        // Real time is used, since sockets and the backend process do not follow the director's
        // clock. The condition is tested before the first frame, so one that already holds costs
        // no frame, and the short sleep leaves the other side time to work.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Without progress reports and connection events unless asked.
    std::vector<std::string> events(bool withProgress = false)
    {
        // Copies the Lua table out one entry at a time, counting from 1 as Lua does. Progress and
        // connection events are dropped by default because their number depends on timing; pass
        // true where their exact presence or absence is the point.
        std::vector<std::string> all;
        const int count = std::stoi(test::dumpLua(L, "#events"));
        for (int i = 1; i <= count; ++i) {
            std::string event = test::dumpLua(L, "events[" + std::to_string(i) + "]");
            event = event.substr(1, event.size() - 2); // the quotes
            if (withProgress || (event.rfind("LAUNCHER_PROGRESS", 0) != 0 && event.rfind("NET_EVENT", 0) != 0))
                all.push_back(event);
        }
        return all;
    }
    // Compares the beginning of each recorded event, progress and connection events included, so
    // "DEFAULT_SERVER" also finds "DEFAULT_SERVER 01 00 00 00". It looks at everything since the
    // last clearEvents().
    bool sawEvent(const std::string& prefix)
    {
        for (const std::string& event : events(true))
            if (event.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Puts new tables in both globals. The handlers look the globals up at each call, so they
    // write to the new tables without being registered again.
    void clearEvents() { test::runLua(L, "events = {} appEvents = {}"); }
    std::string appEvents() { return test::dumpLua(L, "appEvents"); }

    std::unique_ptr<test::UpdaterFixture> files;
    std::string savedWritable;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    // Holds at most one mediator, the one of the shown scene, because show() removes the previous
    // entry before it adds the next.
    std::vector<Mvc::Interfaces::IMediator*> registered;
};

// For tests that need no backend process: updater reports and server replies are fed in by hand,
// or the traffic goes to a loopback port.
class GlLauncherScene : public LauncherFixture
{
};

// Adds a backend process that serves the updates and plays the game server. loaded() searches the
// events recorded so far, so a test that waits for a second check has to call clearEvents() first,
// or the result of the first check ends the wait at once.
class NetLauncherScene : public LauncherFixture
{
protected:
    // The demo backend's server table, its two servers and its two patches.
    void startBackend(const test::BackendOptions& options = test::BackendOptions())
    {
        backend = std::make_unique<test::BackendProcess>(options);
        ASSERT_TRUE(backend->running()) << backend->error();
        useServerXml(test::UpdaterFixture::readFile(backend->serverXml()));
    }
    // The launcher's updater has reported, one way or the other.
    bool loaded() { return sawEvent("DEFAULT_SERVER") || sawEvent("LAUNCHER_ERROR"); }
    // The frames of an opcode the game server received, as hex payloads.
    std::vector<std::string> received(int opcode)
    {
        std::vector<std::string> payloads;
        // The comma closes the number: without it a search for opcode 1 would also match 10 and
        // 11.
        const std::string tag = "\"opcode\": " + std::to_string(opcode) + ",";
        for (const std::string& line : backend->journal()) {
            if (line.find("\"event\": \"frame\"") == std::string::npos || line.find(tag) == std::string::npos)
                continue;
            // 12 is the length of the searched text, which leaves the position on the first hex
            // digit after the opening quote.
            const size_t at = line.find("\"payload\": \"") + 12;
            payloads.push_back(line.substr(at, line.find('"', at) - at));
        }
        return payloads;
    }
    // The journal writes payloads in lower case without spaces, unlike hexOf: byte 0A is "0a"
    // here. The loop takes unsigned bytes, since a negative char would index outside the digits.
    static std::string plainHex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    std::unique_ptr<test::BackendProcess> backend;
};

TEST(LauncherScenePlatform, PlatformTextSetsPlatformAndLabel)
{
    struct Case
    {
        const char* text;
        int platform;
        const char* label;
    };
    // Empty fields are skipped: "12,,tail,more" gives 12 and "tail", and what follows the label is
    // ignored. The platform keeps one byte, so 300 becomes 300 - 256 = 44. Text without a number
    // gives 0, and text without a second field leaves the label as it was.
    const Case cases[] = {
        {"10,local", 10, "local"}, {"7", 7, "kept"},   {"", 0, "kept"},
        {",,,", 0, "kept"},        {"300,x", 44, "x"}, {"12,,tail,more", 12, "tail"},
    };
    for (const Case& c : cases) {
        LauncherScene::_loginInfo = LauncherScene::LoginInfo();
        LauncherScene::_loginInfo.channelLabel = "kept";
        LauncherScene::initSDKPlatformInfo(c.text);
        EXPECT_EQ(LauncherScene::getPlatformId(), c.platform) << c.text;
        EXPECT_EQ(LauncherScene::getSubPlatformType(), c.label) << c.text;
        EXPECT_EQ(LauncherScene::_loginInfo.osType, 2) << c.text;
    }
    // This test has no fixture, so it clears the static record itself.
    LauncherScene::_loginInfo = LauncherScene::LoginInfo();
}

TEST_F(GlLauncherScene, RecordsAndUrlsFromTheServerTable)
{
    EXPECT_EQ(RuntimeScene::load("LauncherScene")->baseClass, &GameSceneBase::classGameSceneBase);
    EXPECT_EQ(RuntimeScene::load("GameScene")->baseClass, &GameSceneBase::classGameSceneBase);
    auto* game = dynamic_cast<GameScene*>(RuntimeScene::load("GameScene")->createObject());
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->getRuntimeScene()->m_lpszClassName, "GameScene");

    // The three endpoints differ in their dir to show how the slash is handled: "/list" and "" get
    // one before the file name, while "/p/" is not given a second.
    useServerXml(R"(<server><svrlist url="http://h" port="1" dir="/list"/>)"
                 R"(<assets url="http://h" port="2" dir="/p/"/><vision url="http://h" port="3" dir=""/></server>)");
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    GameFileUtils* updater = launcher->getUpdater();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->getParent(), static_cast<Node*>(launcher->getBackground()));
    EXPECT_EQ(updater->getServerListPath(), "http://h:1/list/serverlist.xml");
    EXPECT_EQ(updater->getPackageUrl(), "http://h:2/p/");
    EXPECT_EQ(updater->getVersionFileUrl(), "http://h:3/update.xml");
    // The update folder already exists once the launcher is made, before it is shown.
    EXPECT_EQ(launcher->getStoragePath(), writable() + "update/");
    EXPECT_TRUE(std::filesystem::is_directory(writable() + "update"));

    // Without endpoints the updater gets bare names and an empty package URL: entering checks
    // nothing and reports nothing.
    useServerXml("<server/>");
    LauncherScene* bare = makeLauncher();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getUpdater()->getVersionFileUrl(), "update.xml");
    EXPECT_EQ(bare->getUpdater()->getPackageUrl(), "");
    show(bare);
    for (int i = 0; i < 5; ++i)
        director->mainLoop();
    EXPECT_EQ(events(true), std::vector<std::string>{});
    EXPECT_EQ(appEvents(), R"({[1]="LauncherSceneOnEnter"})");
    // An empty list answers "none" everywhere.
    EXPECT_EQ(bare->getGameServerNum(), 0);
    EXPECT_EQ(bare->getGameServer(0), nullptr);
    EXPECT_EQ(bare->getGameServerId(0), 0);
    EXPECT_EQ(bare->getGameServerName(0), "");
    EXPECT_FALSE(bare->isGameServerHot(0));
    EXPECT_EQ(bare->getVersion(), "");
    // Nowhere to connect to: the record keeps its server and nothing is tried.
    LauncherScene::_loginInfo.url = "kept";
    EXPECT_FALSE(bare->tryConnectToServer(5));
    EXPECT_EQ(LauncherScene::_loginInfo.url, "kept");
}

TEST_F(GlLauncherScene, UpdaterReportsBecomeScriptEvents)
{
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    show(launcher);

    // A progress message is the percentage in four bytes, low byte first, then the length-prefixed
    // text: 40 and "ab" give 28 00 00 00 02 00 61 62. An error first sends a progress of 0 with
    // the same text, then the error with its code, here 1 and 3.
    launcher->onUpdateProgress(40, "ab");
    launcher->onUpdateError(GameFileUtils::NETWORK, "x");
    launcher->onUpdateError(GameFileUtils::UNCOMPRESS, "");
    EXPECT_EQ(events(true), (std::vector<std::string>{
                                "LAUNCHER_PROGRESS 28 00 00 00 02 00 61 62",
                                "LAUNCHER_PROGRESS 00 00 00 00 01 00 78",
                                "LAUNCHER_ERROR 01 00 00 00 01 00 78",
                                "LAUNCHER_PROGRESS 00 00 00 00 00 00",
                                "LAUNCHER_ERROR 03 00 00 00 00 00",
                            }));
    // A failed update does not create the account file; the success below does.
    EXPECT_FALSE(std::filesystem::exists(writable() + "registed.data"));

    // Nothing to update is a success: a new device gets an empty account file and server 0.
    clearEvents();
    launcher->onUpdateError(GameFileUtils::NO_NEW_VERSION, "whatever");
    EXPECT_EQ(events(true), (std::vector<std::string>{"LOADING_SUCCESS", "DEFAULT_SERVER 00 00 00 00"}));
    EXPECT_EQ(std::filesystem::file_size(writable() + "registed.data"), 0u);
    // The application event AppWillEnterForeground belongs to a check started by a return to the
    // foreground, so an ordinary success leaves this table empty.
    EXPECT_EQ(appEvents(), "{}");

    // The last account's keys fill the record.
    UserDefault::getInstance()->setStringForKey("morvi_name", "Ayla");
    UserDefault::getInstance()->setIntegerForKey("morvi_job", 3);
    clearEvents();
    launcher->onUpdateSuccess();
    EXPECT_EQ(LauncherScene::_loginInfo.roleName, "Ayla");
    EXPECT_EQ(LauncherScene::_loginInfo.job, 3);

    // The channel's logouts and memory warnings.
    clearEvents();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->dispatchCustomEvent(LauncherScene::SDK_LOGOUT_EVENT,
                                    LauncherScene::encodeLogoutCode(LauncherScene::SDK_LOGOUT_BY_CHANNEL));
    dispatcher->dispatchCustomEvent(LauncherScene::SDK_LOGOUT_EVENT,
                                    LauncherScene::encodeLogoutCode(LauncherScene::SDK_LOGOUT_LOGIN_FAILED));
    dispatcher->dispatchCustomEvent(GameSceneBase::MEMORY_WARNING_EVENT);
    EXPECT_EQ(events(true),
              (std::vector<std::string>{"SDK_LOGOUT 01 00 00 00", "SDK_LOGOUT 02 00 00 00", "MEMORY_WARNING"}));
}

// The logout event carries its code in the user-data pointer itself: 1 and 2 reach the script,
// anything else (no code, an unknown one, a real address) is logged once and goes no further.
TEST_F(GlLauncherScene, TheLogoutCodeTravelsInThePointer)
{
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    show(launcher);
    // The address is passed, and the value behind it is a valid code on purpose: the launcher has
    // to judge the pointer itself and not read through it.
    int someInt = 1;
    struct Case
    {
        const char* name;
        void* userData;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"logout", LauncherScene::encodeLogoutCode(LauncherScene::SDK_LOGOUT_BY_CHANNEL), {"SDK_LOGOUT 01 00 00 00"}},
        {"login failed",
         LauncherScene::encodeLogoutCode(LauncherScene::SDK_LOGOUT_LOGIN_FAILED),
         {"SDK_LOGOUT 02 00 00 00"}},
        {"no code", nullptr, {}},
        {"unknown code", LauncherScene::encodeLogoutCode(3), {}},
        {"a real pointer", &someInt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearEvents();
        // Made anew for each case, so the count below covers the lines of this one dispatch.
        test::LogCapture log;
        director->getEventDispatcher()->dispatchCustomEvent(LauncherScene::SDK_LOGOUT_EVENT, c.userData);
        EXPECT_EQ(events(true), c.expected);
        size_t refusals = 0;
        for (const std::string& line : log.lines())
            refusals += line.find("unknown code") != std::string::npos;
        EXPECT_EQ(refusals, c.expected.empty() ? 1u : 0u);
    }
}

// The base's script events: nothing without a name or a handler; a connection event of no bytes
// still reaches the script, other tags do not.
TEST_F(GlLauncherScene, ScriptEventsNeedANameAndAHandler)
{
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    launcher->sendScriptEvent("", nullptr);
    launcher->sendScriptEvent(nullptr, nullptr);
    // An empty message is still a message, so the handler records the name followed by a space and
    // no hex.
    launcher->onNetEvent("net_event", "", 0, 0);
    launcher->onNetEvent("other", "\x01", 1, 0);
    EXPECT_EQ(events(true), std::vector<std::string>{"NET_EVENT "});

    // Made by createScene() and not by makeLauncher(), so it has no script handler. The events are
    // not cleared, which is why the list still holds the one entry from above.
    LauncherScene* silent = LauncherScene::createScene();
    ASSERT_NE(silent, nullptr);
    silent->sendScriptEvent("LOADING_SUCCESS", nullptr);
    silent->onUpdateError(GameFileUtils::NETWORK, "x");
    EXPECT_EQ(events(true), std::vector<std::string>{"NET_EVENT "});
}

TEST_F(GlLauncherScene, RoleRepliesAndTheReceiversLifetime)
{
    GameSession* session = GameSession::getInstance();
    // A receiver for 10 that someone else made stays as it was.
    auto* theirs = new NetCallbackDelegate(LauncherScene::CREATE_ROLE);
    int theirCalls = 0;
    theirs->setNativeCallback([&theirCalls](TransMsg&, unsigned short) { ++theirCalls; });
    session->registerProtocolCallback(LauncherScene::CREATE_ROLE, theirs);

    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    // The extra reference keeps the object usable after the game scene has taken its place; the
    // release at the end of the test balances it.
    launcher->retain();
    show(launcher);
    EXPECT_EQ(session->findRegisterProtocolCallback(LauncherScene::CREATE_ROLE), theirs);
    ASSERT_TRUE(session->isExistProtocol(LauncherScene::CHECK_ROLE));

    struct Case
    {
        unsigned short opcode;
        std::string reply;
        const char* event;
        const char* uuid;
    };
    // A reply is a result byte and a length-prefixed uuid. The event carries 00 when the uuid was
    // read and 01 when not, then the result byte. In the last case the length bytes 05 7A mean
    // 0x7A05 = 31237 with one byte left, so it counts as short. A reply without a uuid also
    // empties the one in the record.
    const Case cases[] = {
        {9, std::string("\0", 1) + bstr("u-1"), "CHECK_ROLE_SUCCESS 00 00", "u-1"},
        {9, "\x01", "CHECK_ROLE_SUCCESS 01 01", ""},
        {9, "", "CHECK_ROLE_SUCCESS 01 00", ""}, // short: result 0, no uuid
        {9, std::string("\0\x05", 2) + "zz", "CHECK_ROLE_SUCCESS 01 00", ""},
    };
    for (const Case& c : cases) {
        clearEvents();
        // Hands the reply straight to the session, which finds the receiver by opcode, so no
        // connection is needed.
        session->onPackage(c.opcode, c.reply.data(), static_cast<int32_t>(c.reply.size()));
        EXPECT_EQ(events(true), std::vector<std::string>{c.event}) << hexOf(c.reply);
        EXPECT_EQ(LauncherScene::_loginInfo.uuid, c.uuid) << hexOf(c.reply);
    }

    // Replies to 10 through the launcher's own handler: the rest of the reply is passed on whole.
    const std::pair<std::string, std::string> created[] = {
        {std::string("\0\0", 2) + bstr("u-9") + bstr("Ayla"), "CREATE_ROLE_SUCCESS 00 00 04 00 41 79 6C 61"},
        {std::string("\x02\0", 2), "CREATE_ROLE_SUCCESS 02 00"},
        {std::string("\x03\0\x07", 3), "CREATE_ROLE_SUCCESS 03 00 07"},
    };
    for (const auto& [reply, event] : created) {
        clearEvents();
        // Called directly, because the receiver registered for opcode 10 is still the other one
        // and would take the reply.
        TransMsg message(reply.data(), static_cast<int>(reply.size()));
        launcher->handleCreateRole(message);
        EXPECT_EQ(events(true), std::vector<std::string>{event});
    }
    EXPECT_EQ(LauncherScene::_loginInfo.uuid, "u-9");

    // Leaving drops both receivers, saves the accounts and tells the script.
    clearEvents();
    show(GameScene::createScene(), false);
    EXPECT_FALSE(session->isExistProtocol(LauncherScene::CHECK_ROLE));
    // Leaving unregisters by opcode, so the receiver that someone else registered for 10 goes too.
    EXPECT_FALSE(session->isExistProtocol(LauncherScene::CREATE_ROLE));
    EXPECT_EQ(events(true), std::vector<std::string>{"LAUNCHER_SCENE_ON_EXIT"});
    EXPECT_EQ(appEvents(), R"({[1]="LauncherSceneOnExit",[2]="GameSceneOnEnter"})");
    // A late reply to 9 is nobody's.
    session->onPackage(9, "\x01", 1);
    EXPECT_EQ(events(true), std::vector<std::string>{"LAUNCHER_SCENE_ON_EXIT"});
    EXPECT_EQ(theirCalls, 0);
    launcher->release();
}

TEST_F(GlLauncherScene, RoleMessagesOnTheWire)
{
    RawPeer peer;
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    LauncherScene::initSDKPlatformInfo("10,local");
    LauncherScene::_loginInfo.userId = "player-7";
    LauncherScene::_loginInfo.uuid = "current";
    ASSERT_TRUE(GameSession::getInstance()->connectServer("127.0.0.1", peer.port()));
    ASSERT_TRUE(peer.accept());

    // An account for server 3 and this user, filed under its uuid.
    LauncherScene::_loginInfo.serverId = 3;
    // Accounts are filed under what the record holds at that moment, so the uuid is swapped for
    // the call and put back. Afterwards the record says "current" and the account for server 3
    // says "acc-3", which lets the login checks tell the two apart.
    std::string saved = LauncherScene::_loginInfo.uuid;
    LauncherScene::_loginInfo.uuid = "acc-3";
    launcher->setRegistedInfoData("Ayla", 2, 1);
    LauncherScene::_loginInfo.uuid = saved;

    // Reads exactly as many bytes as the expected frame has. Surplus bytes would stay in the
    // stream and make the next comparison fail.
    auto send = [&](const std::function<void()>& call, unsigned short opcode, const std::string& payload) {
        call();
        const std::string frame = frameOf(opcode, payload);
        EXPECT_EQ(hexOf(peer.read(frame.size())), hexOf(frame)) << opcode;
    };
    // The payload is the platform byte 0A from "10,local", the user and the server id in four
    // bytes.
    send([&] { launcher->checkRoleByIMEI(258); }, 9, std::string("\x0A", 1) + bstr("player-7") + u32(258));
    send([&] { launcher->requestCreateRole(1, "Bo", 2, 1); }, 10,
         bstr("player-7") + bstr("Bo") + std::string("\x02\x01\x02\x0A", 4) + u32(1));
    // Server 0 stands for the uuid in the record, another id for the account saved for that server
    // and user. Without such an account an empty string goes out, which is the two length bytes 00
    // 00.
    send([&] { launcher->requestLogin(0); }, 11, bstr("current"));
    send([&] { launcher->requestLogin(3); }, 11, bstr("acc-3"));
    send([&] { launcher->requestLogin(4); }, 11, std::string("\0\0", 2));
    // Another user has no account on server 3.
    LauncherScene::_loginInfo.userId = "someone-else";
    EXPECT_FALSE(launcher->isRegistedInfo(3));
    send([&] { launcher->requestLogin(3); }, 11, std::string("\0\0", 2));
    // The answer follows the user id: false while one is set, true once it is empty.
    EXPECT_FALSE(launcher->isValidIMEI());
    LauncherScene::_loginInfo.userId.clear();
    EXPECT_TRUE(launcher->isValidIMEI());

    // The game scene logs in again with the record's uuid, empty or not.
    auto* game = GameScene::createScene();
    ASSERT_NE(game, nullptr);
    send([&] { game->relogin(); }, 11, bstr("current"));
    LauncherScene::_loginInfo.uuid.clear();
    send([&] { game->relogin(); }, 11, std::string("\0\0", 2));
}

TEST_F(GlLauncherScene, GameSceneConnectsToTheRecordsServer)
{
    RawPeer peer;
    auto* game = GameScene::createScene();
    ASSERT_NE(game, nullptr);
    LauncherScene::_loginInfo.url = "127.0.0.1";
    LauncherScene::_loginInfo.port = std::to_string(peer.port());
    EXPECT_TRUE(game->tryConnectServer());
    EXPECT_TRUE(peer.accept());
    // A port that is not a number is port 0, where nothing listens.
    LauncherScene::_loginInfo.port = "seven";
    EXPECT_FALSE(game->tryConnectServer());
}

TEST_F(GlLauncherScene, ForegroundRelaunchesTheUpdaterOnlyFromTheLauncher)
{
    AppDelegate app;
    // No scene yet: nothing but the animation and the music.
    app.applicationWillEnterForeground();

    useServerXml(
        R"(<server><assets url="http://127.0.0.1" port="1" dir="/"/>)"
        R"(<vision url="http://127.0.0.1" port="1" dir="/"/><svrlist url="http://127.0.0.1" port="1" dir="/"/></server>)");
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    launcher->retain();
    show(launcher);
    // Port 1 refuses: the first check fails with one error.
    ASSERT_TRUE(runUntil([this] { return sawEvent("LAUNCHER_ERROR"); }));
    // The launcher's own first check does not count as a relogin; the return to the foreground
    // below sets the mark.
    EXPECT_FALSE(launcher->isRelogin());

    clearEvents();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(launcher->isRelogin());
    // After a failed fetch the updater stays quiet, as it does for any later update().
    for (int i = 0; i < 5; ++i)
        director->mainLoop();

    // Another scene on screen: the launcher is left alone.
    auto* game = GameScene::createScene();
    show(game, false);
    LauncherScene* idle = makeLauncher();
    ASSERT_NE(idle, nullptr);
    app.applicationWillEnterForeground();
    EXPECT_FALSE(idle->isRelogin());
    launcher->release();
}

TEST_F(NetLauncherScene, FirstLaunchUpdatesThenTheRoleIsMadeAndFoundAgain)
{
    startBackend();
    LauncherScene::initSDKPlatformInfo("10,local");
    LauncherScene::_loginInfo.userId = "player-7";

    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    launcher->retain();
    show(launcher);
    ASSERT_TRUE(runUntil([this] { return loaded(); })) << backend->stderrText();
    std::vector<std::string> seen = events();
    // Progress is left out of this comparison, as the number of reports depends on how the
    // download arrives.
    ASSERT_EQ(seen, (std::vector<std::string>{"LOADING_SUCCESS", "DEFAULT_SERVER 00 00 00 00"}));
    EXPECT_TRUE(sawEvent("LAUNCHER_PROGRESS 64 00 00 00")); // 100 %
    EXPECT_EQ(test::UpdaterFixture::readFile(writable() + "update/src/patched/version.lua").find("1.0.2") !=
                  std::string::npos,
              true);
    EXPECT_EQ(launcher->getVersion(), "1.0.2");
    ASSERT_EQ(launcher->getGameServerNum(), 2);
    EXPECT_EQ(launcher->getGameServerName(1), "Kite demo 2");
    EXPECT_EQ(launcher->getGameServerId(1), 2);
    EXPECT_TRUE(launcher->isGameServerHot(0));
    EXPECT_FALSE(launcher->isGameServerHot(1));
    // getGameServer() takes a position in the list and findGameServerById() an id: id 2 stands at
    // position 1, and position 2 is already past the end.
    EXPECT_EQ(launcher->getGameServer(-1), nullptr);
    EXPECT_EQ(launcher->getGameServer(2), nullptr);
    EXPECT_EQ(launcher->findGameServerById(2), launcher->getGameServer(1));
    EXPECT_EQ(launcher->findGameServerById(3), nullptr);

    // Server 2 through its list entry; no role there yet, so one is made.
    clearEvents();
    ASSERT_TRUE(launcher->tryConnectToServer(2));
    EXPECT_EQ(LauncherScene::_loginInfo.name, "Kite demo 2");
    launcher->checkRoleByIMEI(2);
    ASSERT_TRUE(runUntil([this] { return sawEvent("CHECK_ROLE_SUCCESS"); }));
    EXPECT_EQ(events(), std::vector<std::string>{"CHECK_ROLE_SUCCESS 01 01"});
    clearEvents();
    launcher->requestCreateRole(2, "Ayla", 2, 1);
    ASSERT_TRUE(runUntil([this] { return sawEvent("CREATE_ROLE_SUCCESS"); }));
    const std::string uuid = LauncherScene::_loginInfo.uuid;
    ASSERT_EQ(uuid.size(), 32u);
    EXPECT_EQ(events(), std::vector<std::string>{"CREATE_ROLE_SUCCESS 00 00 04 00 41 79 6C 61"});
    // Comes after the reply, because the account is filed with the uuid that the reply put in the
    // record, and before the login, which looks the account up by server.
    launcher->setRegistedInfoData("Ayla", 2, 1);
    launcher->requestLogin(2);
    launcher->enterGameSuccess();
    EXPECT_EQ(std::filesystem::file_size(writable() + "registed.data"), 93u);
    // The login is the last frame sent on this connection, so once the journal shows it the frames
    // for 9 and 10 are there too. Each comparison below expects exactly one entry, which also
    // rules out a repeated send.
    ASSERT_TRUE(backend->waitForJournal({"\"opcode\": 11,"}));
    EXPECT_EQ(received(9), std::vector<std::string>{plainHex(std::string("\x0A", 1) + bstr("player-7") + u32(2))});
    EXPECT_EQ(received(10), std::vector<std::string>{plainHex(bstr("player-7") + bstr("Ayla") +
                                                              std::string("\x02\x01\x02\x0A", 4) + u32(2))});
    EXPECT_EQ(received(11), std::vector<std::string>{plainHex(bstr(uuid))});

    // The next launch has nothing to fetch, preselects server 2 (position 1) and finds the role.
    show(GameScene::createScene(), false);
    launcher->release();
    // Drops the old connection and the uuid but keeps the user id, so the second launch has to get
    // the uuid back from the saved accounts.
    GameSession::getInstance()->discardConnect();
    LauncherScene::_loginInfo.uuid.clear();
    clearEvents();
    LauncherScene* again = makeLauncher();
    ASSERT_NE(again, nullptr);
    show(again);
    ASSERT_TRUE(runUntil([this] { return loaded(); }));
    // Nothing is downloaded, so even with progress and connection events included there are two
    // entries. DEFAULT_SERVER carries the position in the list, 1, and not the server's id, 2.
    EXPECT_EQ(events(true), (std::vector<std::string>{"LOADING_SUCCESS", "DEFAULT_SERVER 01 00 00 00"}));
    EXPECT_EQ(LauncherScene::_loginInfo.uuid, uuid);
    ASSERT_TRUE(again->isRegistedInfo(2));
    ASSERT_TRUE(again->tryConnectToServer(2));
    EXPECT_EQ(LauncherScene::_loginInfo.roleName, "Ayla");
    clearEvents();
    again->checkRoleByIMEI(2);
    ASSERT_TRUE(runUntil([this] { return sawEvent("CHECK_ROLE_SUCCESS"); }));
    EXPECT_EQ(events(), std::vector<std::string>{"CHECK_ROLE_SUCCESS 00 00"});
    EXPECT_EQ(LauncherScene::_loginInfo.uuid, uuid);
}

TEST_F(NetLauncherScene, ForegroundChecksAgainAndTellsTheScriptOnSuccess)
{
    startBackend();
    AppDelegate app;
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    show(launcher);
    ASSERT_TRUE(runUntil([this] { return loaded(); }));
    // Counts journal lines of every kind; a larger number after the second check shows that the
    // backend was asked again.
    const size_t listFetches = backend->journal().size();
    clearEvents();

    app.applicationWillEnterForeground();
    ASSERT_TRUE(runUntil([this] { return loaded(); }));
    EXPECT_EQ(events(true), (std::vector<std::string>{"LOADING_SUCCESS", "DEFAULT_SERVER 00 00 00 00"}));
    EXPECT_EQ(appEvents(), R"({[1]="AppWillEnterForeground"})");
    EXPECT_GT(backend->journal().size(), listFetches);
}

// The first check's server-list fetch fails (its ten attempts); a retry, refused while the check runs, checks again
// with a fresh updater and the update goes through.
TEST_F(NetLauncherScene, RetryAfterAFailedListFetchChecksAgain)
{
    // The faults cover the ten attempts of the first check, so the retry finds the list available.
    startBackend(test::withFaults("serverlist-fail=10"));
    LauncherScene* launcher = makeLauncher();
    ASSERT_NE(launcher, nullptr);
    show(launcher);
    EXPECT_FALSE(launcher->retryUpdate()) << "a check is still running";
    ASSERT_TRUE(runUntil([this] { return loaded(); })) << backend->stderrText();
    // Code 1 is the network error, and its text is "1", sent as 01 00 31.
    EXPECT_EQ(events(), std::vector<std::string>{"LAUNCHER_ERROR 01 00 00 00 01 00 31"});
    GameFileUtils* failed = launcher->getUpdater();
    clearEvents();

    // The retry can still be refused for some frames after the error is reported, so it is offered
    // once per frame. The wait ends with the first call that is accepted, so a single new check is
    // started.
    ASSERT_TRUE(runUntil([launcher] { return launcher->retryUpdate(); }));
    // The old pointer is used for the comparison alone, since the retry replaces the updater.
    EXPECT_NE(launcher->getUpdater(), failed);
    ASSERT_TRUE(runUntil([this] { return loaded(); })) << backend->stderrText();
    EXPECT_EQ(events(), (std::vector<std::string>{"LOADING_SUCCESS", "DEFAULT_SERVER 00 00 00 00"}));
    EXPECT_EQ(launcher->getVersion(), "1.0.2");
    EXPECT_EQ(launcher->getGameServerNum(), 2);
}

} // namespace
