/*
 * Runs Lua chunks against LuaObjcBridge.callStaticMethod and compares what comes back as text.
 * SetUp opens a state and registers C++ lambdas under one class name, run executes a chunk and
 * joins its results, and each test expects a success flag followed by the value or a negative
 * code. Registration takes no Lua state, so TearDown removes the class by name besides closing the
 * state.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lua.hpp"

#include "lua/bind/platform/LuaObjcBridge.h"
#include "support/LogCapture.h"

using namespace kite;
using Value = LuaObjcBridge::Value;

namespace {

// A state with the bridge and a test class whose methods cover each return type.
class LuaObjcBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        LuaObjcBridge::luaopen_luaoc(L);
        // The type character is given apart from the function because it decides how the returned
        // Value is read: "wide" returns an integer, yet under 'q' Lua receives nil.
        auto add = [](const char* name, char type, std::function<Value(const Value*)> fn) {
            LuaObjcBridge::registerMethod("KTBridgeTest", name, {type, fn});
        };
        add("nothing", '\0', [](const Value*) { return Value(); });
        add("answer", 'i', [](const Value*) { return Value::integer(42); });
        // 0.5 is exact in binary, so widening the float to a Lua number still prints as 0.5; a
        // value such as 0.1 would not survive the text comparison.
        add("half", 'f', [](const Value*) { return Value::floating(0.5f); });
        add("truth", 'c', [](const Value*) { return Value::boolean(true); });
        add("wide", 'q', [](const Value*) { return Value::integer(7); });
        add("dict", '@', [](const Value*) {
            Value d;
            d.kind = Value::Kind::Dictionary;
            d.entries.emplace_back("a", Value::integer(1));
            d.entries.emplace_back("list", Value::other("(1, 2)"));
            return d;
        });
        // The colon is part of the registered name. Lua asks for 'echo' with a table and reaches
        // this entry, while 'answer' with a table fails with -5 because only the name without a
        // colon is registered.
        add("echo:", '@', [](const Value* argument) { return *argument; });
        add("boom", 'i', [](const Value*) -> Value { throw std::runtime_error("no service"); });
    }
    void TearDown() override
    {
        LuaObjcBridge::unregisterClass("KTBridgeTest");
        lua_close(L);
    }
    // The chunk's results joined by " ".
    std::string run(const std::string& code)
    {
        // The chunk runs only if it compiled, and either failure leaves its message on top.
        // LUA_MULTRET keeps however many results the chunk returns; they start at index 1 only
        // because every run leaves the stack empty.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + error;
        }
        std::string out;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            // Lua's own tostring gives text for nil and booleans, where lua_tostring alone would
            // return a null pointer. The pop below restores the top, so the loop bound stays at
            // the number of results.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += (i > 1 ? " " : "") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return out;
    }

    lua_State* L = nullptr;
};

} // namespace

TEST_F(LuaObjcBridgeTest, ResultsAndCodes)
{
    struct Case
    {
        const char* call;
        const char* results;
    };
    // Codes by cause: -1 for a wrong argument count or a class that is not a string, -2 for an
    // unknown class, -3 for an empty method name, -4 for an exception, -5 for no matching method.
    // A third argument that is not a table is ignored, as 'answer' shows.
    const Case cases[] = {
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'answer')", "false -1"},
        {"return LuaObjcBridge.callStaticMethod({}, 'answer', nil)", "false -1"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'answer', nil, 4)", "false -1"},
        {"return LuaObjcBridge.callStaticMethod('NoSuchClass', 'answer', nil)", "false -2"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', '', nil)", "false -3"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'missing', nil)", "false -5"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'answer', {})", "false -5"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'boom', nil)", "false -4"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'nothing', nil)", "true nil"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'answer', 'ignored')", "true 42"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'half', nil)", "true 0.5"},
        {"return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'truth', nil)", "true true"},
        {"local ok, t = LuaObjcBridge.callStaticMethod('KTBridgeTest', 'dict', nil) "
         "return ok, t.a, t.list",
         "true 1 (1, 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(c.call), c.results);
    }
}

TEST_F(LuaObjcBridgeTest, UnreadableReturnTypesGiveNilAndALogLine)
{
    // The capture has to exist before the calls, since it is asked afterwards for lines they
    // logged.
    test::LogCapture capture;
    EXPECT_EQ(run("return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'wide', nil)"), "true nil");
    EXPECT_TRUE(capture.contains("not support return type = q"));
    EXPECT_EQ(run("return LuaObjcBridge.callStaticMethod('KTBridgeTest', 'boom', nil)"), "false -4");
    EXPECT_TRUE(capture.contains("EXCEPTION THROW: no service"));
}

// Numbers pass through a float, so 1.1 returns as 1.100000023841858. The empty table is dropped,
// the key 3 becomes '3', and a function arrives as a number that is the same for the same function
// in both calls.
TEST_F(LuaObjcBridgeTest, ArgumentTablesArriveAsDictionaries)
{
    EXPECT_EQ(run(R"(
        local f = function() end
        local ok, d = LuaObjcBridge.callStaticMethod('KTBridgeTest', 'echo', {x = 1.1, s = 't', b = true, f = f,
                                                                              t = {}, [3] = 'n'})
        local ok2, d2 = LuaObjcBridge.callStaticMethod('KTBridgeTest', 'echo', {f = f})
        return ok, d.x == 1.100000023841858, d.s, d.b, d.t, d['3'], type(d.f), d.f == d2.f
    )"),
              "true true t true nil n number true");
}
