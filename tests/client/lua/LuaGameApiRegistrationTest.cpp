/*
 * Checks what tolua_TcpNetManual_open leaves in a Lua state: a metatable for each type name,
 * globals and nested tables with their constants and functions, and an unchanged stack. The first
 * test looks into the registry, the second evaluates expressions as a script would, and the third
 * opens the bindings twice. Each test opens them itself, since the plain Lua fixture does not.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"

namespace {

using LuaGameApiRegistration = kite::test::LuaTest;

// These are registry keys and must match letter for letter, prefixes and spaces included. Each is
// also looked up with "const " in front, so the last entry is checked as "const" and as "const
// const".
const char* const kTypeNames[] = {"NetUtils",
                                  "GameSceneBase",
                                  "RichTextInfo",
                                  "AppFacade",
                                  "BasePanel",
                                  "Alert",
                                  "RuntimeMediator",
                                  "MEDIATOR_CLASSINIT",
                                  "RuntimeScene",
                                  "GAME_SCENE_CLASSINIT",
                                  "RuntimePanel",
                                  "PANEL_CLASSINIT",
                                  "GameScene",
                                  "LauncherScene",
                                  "BaseMediator",
                                  "BaseSceneMediator",
                                  "MainMediator",
                                  "LauncherSceneMediator",
                                  "MusicManage",
                                  "NetUrl",
                                  "NetUrl::serverInfo",
                                  "NetManager",
                                  "ProtocolUtils",
                                  "TransMsg",
                                  "ByteReaderHelper",
                                  "GLoger",
                                  "ColorUtils",
                                  "GameFileUtils",
                                  "GameFileUtils::GameServer",
                                  "Mvc::Interfaces::IProxy",
                                  "Mvc::Interfaces::IMediator",
                                  "Mvc::Patterns::Facade",
                                  "Mvc::Patterns::Proxy",
                                  "Mvc::Patterns::Mediator",
                                  "UIOperatorUtils",
                                  "BexaApp",
                                  "BexaAppData",
                                  "JniUtil",
                                  "HttpUtils",
                                  "kite::Node",
                                  "Node",
                                  "kite::Layer",
                                  "kite::Scene",
                                  "kite::Sprite",
                                  "kite::ui::Widget",
                                  "kite::Ref",
                                  "Ref",
                                  "kite::Value",
                                  "LayerColor",
                                  "private kite::Ref",
                                  "Mvc::Interfaces::ICommand",
                                  "Mvc::Interfaces::INotification",
                                  "virtual Mvc::Interfaces::IProxy",
                                  "virtual Mvc::Interfaces:IMediator",
                                  "const"};

TEST_F(LuaGameApiRegistration, LeavesTheStackAndDeclaresEveryTypeWithItsConstTwin)
{
    // Two values of the caller's own lie on the stack first, so the call is tested on a stack that
    // is not empty.
    lua_pushinteger(L, 7);
    lua_pushstring(L, "kept");
    const int top = lua_gettop(L);
    // The function is called directly rather than through lua_call, so its result 1 is just a
    // number here and says nothing about the stack, which must stay level.
    EXPECT_EQ(tolua_TcpNetManual_open(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    for (const char* name : kTypeNames) {
        for (const std::string& type : {std::string(name), std::string("const ") + name}) {
            // Pushes the metatable, or a value that is not a table when the name is unknown; one
            // pop is right either way.
            luaL_getmetatable(L, type.c_str());
            EXPECT_TRUE(lua_istable(L, -1)) << type;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 2);
}

TEST_F(LuaGameApiRegistration, ClassesConstantsAndNestedTablesAreWhereScriptsLookForThem)
{
    tolua_TcpNetManual_open(L);
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // Each expression may give several values; the expected text joins them with tabs, so "0\t3"
    // stands for two results.
    const Case cases[] = {
        {"TOUCH_EVENT_BEGAN, TOUCH_EVENT_CANCELED", "0\t3"},
        {"NetManager.GET, NetManager.DELETE, NetManager.UNKNOWN", "0\t3\t4"},
        {"UIOP_UNKNOW, UIOP_DISENABLE, EUI_BKG, EUI_GUID, EMSG_TIP, EMSG_ALERT", "0\t6\t0\t3\t1\t2"},
        {"type(NetUrl.serverInfo), type(GameFileUtils.GameServer)", "table\ttable"},
        {"type(Mvc.Interfaces.IProxy), type(Mvc.Interfaces.IMediator)", "table\ttable"},
        {"type(Mvc.Patterns.Facade), type(Mvc.Patterns.Proxy), type(Mvc.Patterns.Mediator)", "table\ttable\ttable"},
        // Registered twice, one table with the members of both registrations.
        {"type(GameSceneBase.registeScriptFunctionHandler), type(GameSceneBase.getStage)", "function\tfunction"},
        {"type(RichTextInfo.create), type(RichTextInfo.parseString)", "function\tfunction"},
        // A member-less base gives nothing: no engine members, no retain or release.
        {"tostring(TransMsg.retain), tostring(TransMsg.release)", "nil\tnil"},
        {"tostring(Mvc.Patterns.Mediator.onRegister)", "nil"},
        {"type(rawget(TransMsg, '.call')), type(rawget(BaseMediator, '.call'))", "function\tfunction"},
    };
    for (const Case& c : cases) {
        // The results will lie just above this mark, which also serves to drop them at the end of
        // the round.
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, (std::string("return ") + c.expression).c_str()), 0) << c.expression;
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        std::string got;
        // The top is read again on each pass, so the body must pop all it pushes, or the loop
        // would take its own leftovers for results.
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            if (i > top + 1)
                got += "\t";
            // Lua's tostring is used because lua_tostring gives a null pointer for nil, a value
            // some cases expect.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            // The text is copied before the pop, because Lua may free the string once it has left
            // the stack.
            got += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        EXPECT_EQ(got, c.expected) << c.expression;
    }
}

TEST_F(LuaGameApiRegistration, OpeningAgainMergesIntoTheSameTables)
{
    tolua_TcpNetManual_open(L);
    // The table is kept under a second global, so that after the second opening rawequal can tell
    // the same table from a new one with equal contents.
    run("first = TransMsg; firstNew = TransMsg.new");
    const int top = lua_gettop(L);
    tolua_TcpNetManual_open(L);
    EXPECT_EQ(lua_gettop(L), top);
    // A word takes two bytes, and 0x1234 is 4660. reset returns nothing, so the or goes on to
    // readWord, which then reads from the start; the parentheses keep the comparison from binding
    // first.
    run("assert(rawequal(first, TransMsg)); local m = TransMsg:new_local(); m:writeWord(0x1234); "
        "assert(m:dataSize() == 2 and (m:reset() or m:readWord()) == 4660)");
}

} // namespace
