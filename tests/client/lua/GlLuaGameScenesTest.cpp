/*
 * Runs the game's scene, facade, session and message bindings as a script would call them and
 * checks the result both in Lua and in native state. Each test sends chunks through run, dump or
 * errorOf on the engine's own Lua state, then compares the dumped text, the static
 * LauncherScene::_loginInfo or the bytes a local socket peer receives. Login record, network url,
 * session and facade outlive a single test, so SetUp and TearDown reset them. The bindings have to
 * be opened after the engine starts and before the first chunk runs.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "client/net/NetTestSupport.h"
#include "game/AppFacade.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetUrl.h"
#include "net/TransMsg.h"
#include "platform/FileUtils.h"
#include "scenes/GameScene.h"
#include "scenes/LauncherScene.h"
#include "support/TempFolder.h"

using namespace kite;
using kite::test::frameOf;
using kite::test::hexOf;
using kite::test::RawPeer;

namespace {

// The game's Lua API on the engine's state, with a director for the scenes.
class GlLuaGameScenes : public test::HeadlessDirectorFixture
{
protected:
    GlLuaGameScenes() : HeadlessDirectorFixture("lua-scenes", 120, 80) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so the failure has to be checked
        // here before anything relies on the director.
        if (HasFatalFailure())
            return;
        // The old path is read before it is replaced, since TearDown puts it back for later tests.
        savedWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(folder.path());
        // The url object is static; its reference is given up and the pointer cleared so that each
        // test starts without one.
        if (NetUrl::sm_pUrl)
            NetUrl::sm_pUrl->release();
        NetUrl::sm_pUrl = nullptr;
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        // Opening the bindings must be neutral for the stack: whatever it pushes while
        // registering, the top afterwards equals the top before.
        const int top = lua_gettop(L);
        tolua_TcpNetManual_open(L);
        EXPECT_EQ(lua_gettop(L), top);
        LauncherScene::_loginInfo = LauncherScene::LoginInfo();
    }
    void TearDown() override
    {
        // removeMediator hands the mediator back to the caller, who deletes it; a test that never
        // changed to the launcher gets null here. This comes first, while the scene, the session
        // and the Lua state still exist.
        if (Mvc::Interfaces::IMediator* mediator =
                AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->removeMediator("launcher_scene_mediator"))
            delete mediator;
        GameSession::destroyInstance();
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        // The facade goes after the engine and the director, so they can still reach it while they
        // shut down.
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        FileUtils::getInstance()->setWritablePath(savedWritable);
        LauncherScene::_loginInfo = LauncherScene::LoginInfo();
    }
    void run(const std::string& code) { test::runLua(L, code); }
    std::string dump(const std::string& expression) { return test::dumpLua(L, expression); }
    // The error text of a chunk that must fail.
    std::string errorOf(const std::string& code) { return test::luaErrorOf(L, code); }

    test::TempFolder folder;
    std::string savedWritable;
    LuaEngine* engine = nullptr;
    // Borrowed from the engine's stack: valid from SetUp until stopLuaEngine, and not closed by
    // the fixture.
    lua_State* L = nullptr;
};

TEST_F(GlLuaGameScenes, ScenesComeTypedAsTheBaseAndCastToTheirClass)
{
    run("base = LauncherScene:createScene()");
    // createScene pushes the scene under its base type name, so a script sees only base members
    // until it casts.
    EXPECT_EQ(dump("tolua.type(base)"), R"("GameSceneBase")");
    // The launcher's members need the cast.
    EXPECT_NE(errorOf("return base:getVersion()"), "(no error)");
    run("launcher = tolua.cast(base, 'LauncherScene')");
    EXPECT_EQ(dump("launcher:getVersion()"), R"("")");
    EXPECT_EQ(dump("launcher:getGameServerNum()"), "0");
    // The server list is empty here, so even index 0 is out of range and gives the neutral value
    // of its type: 0, an empty string or false.
    EXPECT_EQ(dump("{launcher:getGameServerId(0), launcher:getGameServerName(-1), launcher:isGameServerHot(5)}"),
              R"({[1]=0,[2]="",[3]=false})");
    // Entries outside the list are never read: none for every index a script can give.
    EXPECT_EQ(dump("{launcher:getGameServer(0) == nil, launcher:getGameServer(-1) == nil, "
                   "launcher:getGameServer(1e12) == nil, launcher:findGameServerById(1) == nil}"),
              R"({[1]=true,[2]=true,[3]=true,[4]=true})");
    EXPECT_EQ(dump("tolua.type(launcher:getUILayer())"), R"("kite::Layer")");
    EXPECT_EQ(dump("tolua.type(launcher:getStage())"), R"("kite::Scene")");
    EXPECT_EQ(dump("tolua.type(launcher:getBackground())"), R"("kite::Sprite")");

    // The channel facts and the login record through the launcher.
    LauncherScene::initSDKPlatformInfo("300,local");
    // The platform id is kept in one byte: 300 is 256 + 44, so 44 comes back.
    EXPECT_EQ(dump("{launcher:getPlatformId(), launcher:getSubPlatformType(), launcher:getMID()}"),
              R"({[1]=44,[2]="local",[3]=""})");
    // The answer depends on the login record: true while no user id is set, false as soon as one
    // is.
    EXPECT_EQ(dump("launcher:isValidIMEI()"), "true");
    LauncherScene::_loginInfo.userId = "player-7";
    EXPECT_EQ(dump("launcher:isValidIMEI()"), "false");

    // An account filed from Lua: the job is kept in one byte; isRegistedInfo asks server 0 by default.
    run("launcher:setRegistedInfoData('Ayla', 258, 1)");
    // 258 is 0x102, and its low byte is 2.
    EXPECT_EQ(LauncherScene::_loginInfo.job, 2);
    EXPECT_EQ(LauncherScene::_loginInfo.roleName, "Ayla");
    EXPECT_EQ(dump("{launcher:isRegistedInfo(), launcher:isRegistedInfo(0), launcher:isRegistedInfo(3)}"),
              R"({[1]=true,[2]=true,[3]=false})");
    run("launcher:deleteInvalidUser(0)");
    EXPECT_EQ(dump("launcher:isRegistedInfo()"), "false");

    run("game = GameScene:createScene()");
    EXPECT_EQ(dump("tolua.type(game)"), R"("GameSceneBase")");
    EXPECT_EQ(dump("tolua.type(tolua.cast(game, 'GameScene').relogin)"), R"("function")");
}

TEST_F(GlLuaGameScenes, TheFacadeChangesToTheLauncherAndHandsItBack)
{
    run("facade = AppFacade:getInstance()");
    EXPECT_EQ(dump("facade:getCurrentGameScene()"), "nil");
    run("facade:translateSceneByMediator('LauncherSceneMediator', 'LauncherScene')");
    // The cast checks the native class of the current scene, independently of the type name Lua
    // sees.
    LauncherScene* native =
        dynamic_cast<LauncherScene*>(AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->getCurrentGameScene());
    ASSERT_NE(native, nullptr);
    run("scene = tolua.cast(facade:getCurrentGameScene(), 'LauncherScene')");

    // A second handler replaces the first, whose id is given back.
    run("seen = {} scene:registeScriptFunctionHandler(function(name) seen[#seen + 1] = 'first ' .. name end)");
    // The id is remembered so that the registry can be asked for it after the replacement.
    const int first = native->getScriptHandler();
    run("scene:registeScriptFunctionHandler(function(name, msg)"
        "  seen[#seen + 1] = name .. ' ' .. msg:readInt() .. ' ' .. msg:readStringByBSTR() end)");
    EXPECT_NE(native->getScriptHandler(), first);
    // The lookup pushes one value even for a released id, just not a function, so it is popped in
    // either case.
    toluafix_get_function_by_refid(L, first);
    EXPECT_FALSE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    // The handler gets the event name and a message holding the number first and the text second,
    // and must read them in that order. A single entry in seen also proves that the first handler
    // stayed silent.
    native->onUpdateProgress(55, "patch");
    EXPECT_EQ(dump("seen"), R"({[1]="LAUNCHER_PROGRESS 55 patch"})");
}

TEST_F(GlLuaGameScenes, RoleMessagesFromScripts)
{
    // The peer has to exist before connectServer, which needs its port.
    RawPeer peer;
    run("launcher = tolua.cast(LauncherScene:createScene(), 'LauncherScene')");
    LauncherScene::initSDKPlatformInfo("10,local");
    LauncherScene::_loginInfo.userId = "p";
    LauncherScene::_loginInfo.uuid = "u";
    ASSERT_TRUE(GameSession::getInstance()->connectServer("127.0.0.1", peer.port()));
    ASSERT_TRUE(peer.accept());
    // Runs a chunk, then reads exactly as many bytes as the expected frame has. Both sides are
    // compared as hex, so a mismatch prints readably despite zero bytes.
    auto expectSent = [&](const std::string& code, unsigned short opcode, const std::string& payload) {
        run(code);
        const std::string frame = frameOf(opcode, payload);
        EXPECT_EQ(hexOf(peer.read(frame.size())), hexOf(frame)) << code;
    };
    // No sex given: 0.
    expectSent("launcher:requestCreateRole(4, 'Bo', 2)", 10,
               std::string("\x01\0p\x02\0Bo\x02\0\x02\x0A\x04\0\0\0", 15));
    // Payload lengths are passed explicitly because the strings contain zero bytes. Here: platform
    // 10 in one byte, the user id as a two-byte length 1 plus "p", and server 4 as four
    // little-endian bytes, 1 + 3 + 4 = 8.
    expectSent("launcher:checkRoleByIMEI(4)", 9, std::string("\x0A\x01\0p\x04\0\0\0", 8));
    expectSent("launcher:requestLogin(0)", 11, std::string("\x01\0u", 3));
    run("game = tolua.cast(GameScene:createScene(), 'GameScene')");
    expectSent("game:relogin()", 11, std::string("\x01\0u", 3));
    LauncherScene::_loginInfo.url = "127.0.0.1";
    LauncherScene::_loginInfo.port = "not a port";
    EXPECT_EQ(dump("game:tryConnectServer()"), "false");
    EXPECT_EQ(dump("launcher:tryConnectToServer(9)"), "false");
}

TEST_F(GlLuaGameScenes, MessageReadsAndCallErrors)
{
    // Twelve bytes: the int 5 in four, a two-byte length 3 with "abc" in five, then three loose
    // bytes. The second readInt needs four but finds three, so it gives 0 and consumes nothing.
    TransMsg message(std::string("\x05\0\0\0\x03\0abc\x01\x02\x03", 12).data(), 12);
    object_to_luaval<TransMsg>(L, "TransMsg", &message);
    lua_setglobal(L, "msg");
    EXPECT_EQ(dump("{msg:readInt(), msg:readStringByBSTR(), msg:remainSize(), msg:readInt(), msg:remainSize()}"),
              R"({[1]=5,[2]="abc",[3]=3,[4]=0,[5]=3})");
    // The three bytes are still there: 1, then the word 0x0302 = 770. Reads at the end give 0.
    EXPECT_EQ(dump("{msg:readByte(), msg:readWord(), msg:readWord(), msg:readByte()}"),
              R"({[1]=1,[2]=770,[3]=0,[4]=0})");

    struct Case
    {
        const char* code;
        const char* error;
    };
    // Surplus or mistyped arguments name the function in the error, while a nil object reports an
    // invalid self.
    const Case cases[] = {
        {"msg:readWord(1)", "error in function 'readWord'."},
        {"msg.readWord(nil)", "invalid 'self' in function 'readWord'"},
        {"LauncherScene.createScene(nil)", "error in function 'createScene'."},
        {"tolua.cast(LauncherScene:createScene(), 'LauncherScene'):checkRoleByIMEI('x')",
         "error in function 'checkRoleByIMEI'."},
        {"LauncherScene.getVersion(nil)", "invalid 'self' in function 'getVersion'"},
    };
    for (const Case& c : cases)
        EXPECT_NE(errorOf(c.code).find(c.error), std::string::npos) << c.code << ": " << errorOf(c.code);
    // msg points at a local of this test, so the global is cleared before that object goes.
    lua_pushnil(L);
    lua_setglobal(L, "msg");
}

} // namespace
