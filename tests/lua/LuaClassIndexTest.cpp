#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/LuaClassIndex.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

// test.Probe derives from kt.Node and has a variable "value" (ten times the tag) and a method "probeName".
int probeValueGet(lua_State* L)
{
    auto* node = static_cast<Node*>(static_cast<Ref*>(tolua_tousertype(L, 1, nullptr)));
    lua_pushnumber(L, node ? node->getTag() * 10 : -1);
    return 1;
}

int probeValueSet(lua_State* L)
{
    auto* node = static_cast<Node*>(static_cast<Ref*>(tolua_tousertype(L, 1, nullptr)));
    if (node)
        node->setTag(static_cast<int>(lua_tonumber(L, 2) / 10));
    return 0;
}

int probeName(lua_State* L)
{
    lua_pushliteral(L, "probe");
    return 1;
}

void registerProbe(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "test", 0);
    tolua_beginmodule(L, "test");
    tolua_usertype(L, "test.Probe");
    tolua_cclass(L, "Probe", "test.Probe", "kt.Node", nullptr);
    tolua_beginmodule(L, "Probe");
    tolua_variable(L, "value", probeValueGet, probeValueSet);
    tolua_function(L, "probeName", probeName);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, 0);
}

// The engine's bindings with the compiled class index, checked against the binding runtime's own handler.
// Lookups run in loops long enough for the JIT compiler to take them, before and after each change.
class LuaClassIndexTest : public test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
        // A class registered after the engine's keeps the runtime's handler until installed: keep that.
        registerProbe(L);
        run("runtimeIndex = rawget(test.Probe, '__index') jit.on()");
        installClassIndex(L);
        run(R"(
            -- Every (object, key) looked up the compiled way and through the runtime's handler, many times;
            -- the keys that differ, once each.
            function differences(object, keys)
                local seen, out = {}, {}
                for _ = 1, 150 do
                    for i = 1, #keys do
                        local key = keys[i]
                        local a, b = object[key], runtimeIndex(object, key)
                        if not rawequal(a, b) and not seen[key] then
                            seen[key] = true
                            out[#out + 1] = tostring(key)
                        end
                    end
                end
                return table.concat(out, ",")
            end
            -- f(object) called many times; its results joined where they change.
            function repeated(f, object)
                local out, last = {}, nil
                for _ = 1, 150 do
                    local r = tostring(f(object))
                    if r ~= last then
                        out[#out + 1] = r
                        last = r
                    end
                end
                return table.concat(out, ",")
            end
            keys = {"setPosition", "getTag", "setTag", "describe", "value", "probeName", "missing", "1", "0x1",
                    "inf", "nan", "NaN", "infinity", "new", "init", "", " getTag", "_x", "__index", ".get",
                    "tolua_ubox", "inf ", "nan\t", "infinity\n", "INF\r", "nAn\v", "inf\f", "setTag ", "getTag\n",
                    "inf x", "infinit", 1, 2.5, true}
        )");
    }

    void run(const std::string& code)
    {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1) << "\nin: " << code;
        lua_settop(L, top);
    }
    std::string eval(const std::string& expression)
    {
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    std::string errorOf(const std::string& code)
    {
        const int top = lua_gettop(L);
        std::string result = "no error";
        if (luaL_loadbuffer(L, code.data(), code.size(), "=case") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaClassIndexTest, FindsWhatTheRuntimeFindsForEveryKindOfObjectAndKey)
{
    run("node, sprite, layer = kt.Node:create(), kt.Sprite:create(), kt.Layer:create() "
        "probe = tolua.cast(kt.Node:create(), 'test.Probe') probe:setTag(4) "
        "peered = kt.Node:create() tolua.setpeer(peered, {getTag = 'peer', missing = 1}) "
        "fielded = kt.Node:create() fielded.describe = 'own' "
        "rawset(kt.Node, 'describe', 'node') "
        "classed = kt.Node:create() tolua.setpeer(classed, setmetatable({}, {__index = {missing = 'inherited'}}))");
    for (const char* object : {"node", "sprite", "layer", "probe", "peered", "fielded", "classed"})
        EXPECT_EQ(eval(std::string("differences(") + object + ", keys)"), "") << object;
    // Keys the runtime reads as numbers skip the class tables even where a table holds them.
    run("for _, key in ipairs({'1', '0x1', 'inf', 'nan', 'NaN', 'infinity', ' 1', '.5', '-1', 'inf ', 'nan\\t', "
        "'infinity\\n', 'INF\\r', 'nAn\\v', 'inf\\f', '1 '}) do rawset(kt.Node, key, 'raw') end");
    EXPECT_EQ(eval("differences(node, keys) .. differences(sprite, {'1', '0x1', 'inf', 'nan', 'NaN', 'infinity', "
                   "' 1', '.5', '-1', 'inx', 'inf ', 'nan\\t', 'infinity\\n', 'INF\\r', 'nAn\\v', 'inf\\f', '1 '})"),
              "");
    // Many made-up keys (more than the handler remembers as names) change no answer.
    run("for i = 1, 5000 do local _ = node['made' .. i] end");
    EXPECT_EQ(eval("differences(node, keys) .. differences(sprite, keys)"), "");
    // A class's handler called directly on an object of another class answers for that object's class.
    EXPECT_EQ(eval("(function() local f, out = rawget(kt.Sprite, '__index'), {} "
                   "for i = 1, 150 do for _, key in ipairs(keys) do "
                   "if not rawequal(f(node, key), runtimeIndex(node, key)) then out[key] = true end end end "
                   "return next(out) end)()"),
              "nil");
    // The class tables themselves: inherited static functions and fields.
    EXPECT_EQ(eval("differences(kt.Sprite, {'describe', 'setPosition', 'missing', '1'})"), "");
    // Values: what a peer holds, what the class chain holds, a variable's getter.
    EXPECT_EQ(eval("peered.getTag .. ' ' .. peered.missing .. ' ' .. fielded.describe .. ' ' .. sprite.describe"),
              "peer 1 own node");
    EXPECT_EQ(eval("classed.missing .. ' ' .. classed:getTag() .. ' ' .. probe.value .. ' ' .. probe:probeName()"),
              "inherited -1 40 probe");
}

// Scripts extend engine classes by plain stores into the class tables (the root class, a middle one, a leaf
// and a class registered apart); objects of the class and of the classes below it find what was stored,
// compiled and through the runtime, and the classes above do not.
TEST_F(LuaClassIndexTest, StoresIntoClassTablesExtendTheClassAndItsSubclasses)
{
    EXPECT_EQ(errorOf("function kt.Node:helper() return 'helped ' .. self:getTag() end "
                      "kt.Sprite.extra = 1 kt.Ref.rooted = 'root' test.Probe.own = 'probe' "
                      "function kt.Layer.tagged(tag) local n = kt.Layer:create() n:setTag(tag) return n end"),
              "no error");
    run("node, sprite, probe = kt.Node:create(), kt.Sprite:create(), tolua.cast(kt.Node:create(), 'test.Probe') "
        "sprite:setTag(3) probe:setTag(4)");
    EXPECT_EQ(eval("repeated(function(o) return o:helper() end, sprite) .. ' ' .. "
                   "repeated(function(o) return o:helper() end, probe) .. ' ' .. node:helper()"),
              "helped 3 helped 4 helped -1");
    EXPECT_EQ(eval("kt.Sprite.extra .. ' ' .. repeated(function(o) return o.extra end, sprite) .. ' ' .. "
                   "tostring(node.extra) .. ' ' .. tostring(kt.Node.extra)"),
              "1 1 nil nil");
    EXPECT_EQ(eval("kt.Ref.rooted .. ' ' .. sprite.rooted .. ' ' .. probe.own .. ' ' .. tostring(node.own) .. "
                   "' ' .. kt.Layer.tagged(7):getTag()"),
              "root root probe nil 7");
    for (const char* object : {"node", "sprite", "probe"})
        EXPECT_EQ(eval(std::string("differences(") + object + ", {'helper', 'extra', 'rooted', 'own', 'tagged'})"), "")
            << object;
    // A stored value is replaced and removed like any field.
    EXPECT_EQ(eval("(function() kt.Sprite.extra = 2 local a = sprite.extra kt.Sprite.extra = nil "
                   "return a .. ' ' .. tostring(sprite.extra) end)()"),
              "2 nil");
    run("kt.Node.helper, kt.Ref.rooted, test.Probe.own, kt.Layer.tagged = nil, nil, nil, nil");
}

// The classes get the handler written in Lua, and a loop of method calls on an object compiles whole.
TEST_F(LuaClassIndexTest, ClassesGetACompiledHandlerAndMethodLoopsCompile)
{
    EXPECT_EQ(eval("debug.getinfo(rawget(kt.Node, '__index')).what .. ' ' .. "
                   "debug.getinfo(rawget(kt.Sprite, '__index')).what .. ' ' .. "
                   "debug.getinfo(rawget(test.Probe, '__index')).what"),
              "Lua Lua Lua");
    // A class registered after the handlers were given keeps the runtime's until it is given its own.
    lua_getglobal(L, "test");
    tolua_usertype(L, "test.Later");
    lua_settop(L, 0);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "test", 0);
    tolua_beginmodule(L, "test");
    tolua_cclass(L, "Later", "test.Later", "kt.Node", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, 0);
    EXPECT_EQ(eval("debug.getinfo(rawget(test.Later, '__index')).what"), "C");
    installClassIndex(L);
    EXPECT_EQ(eval("debug.getinfo(rawget(test.Later, '__index')).what"), "Lua");

    // The traces a loop makes, each as the way it ends ("loop": it closes on itself; "stitch": it stops
    // before a call it cannot compile, and another trace goes on after it), and any aborts.
    run(R"(
        function traces(loop)
            local run, events = loadstring("local node = ... " .. loop), {}
            jit.flush()
            jit.attach(function(what, trace)
                if what == "stop" then
                    events[#events + 1] = require("jit.util").traceinfo(trace).linktype
                elseif what == "abort" then
                    events[#events + 1] = "abort"
                end
            end, "trace")
            run(kt.Node:create())
            jit.attach(function() end)
            return table.concat(events, ",")
        end
    )");
    EXPECT_EQ(eval("traces('local f for i = 1, 500 do f = node.setPosition end')"), "loop");
    // The bound function itself is a C function: one stitch for it, none for the lookup, no abort.
    const std::string calls = "traces('for i = 1, 500 do node:setPosition(i, 2) end')";
    EXPECT_EQ(eval("select(2, " + calls + ":gsub('stitch', '')) .. ' ' .. tostring(" + calls + ":find('abort'))"),
              "1 nil")
        << eval(calls);
}

TEST_F(LuaClassIndexTest, PeerTablesShadowMethodsAfterCompiledCalls)
{
    run("node = kt.Node:create() node:setTag(7) before = repeated(function(n) return n:getTag() end, node) "
        "tolua.setpeer(node, {getTag = function() return 'peer' end}) "
        "with = repeated(function(n) return n:getTag() end, node) "
        "tolua.setpeer(node, nil) "
        "after = repeated(function(n) return n:getTag() end, node)");
    EXPECT_EQ(eval("before .. ' | ' .. with .. ' | ' .. after"), "7 | peer | 7");
    // Through the debug library too.
    run("other = kt.Node:create() other:setTag(3) repeated(function(n) return n:getTag() end, other) "
        "debug.setfenv(other, {getTag = function() return 'env' end})");
    EXPECT_EQ(eval("repeated(function(n) return n:getTag() end, other)"), "env");
}

TEST_F(LuaClassIndexTest, FieldsSetOnAnObjectShadowItsMethodsUntilRemoved)
{
    run("node = kt.Node:create() node:setTag(5) "
        "log = repeated(function(n) return n:getTag() end, node) "
        "node.getTag = function() return 'own' end "
        "log = log .. ' | ' .. repeated(function(n) return n:getTag() end, node) "
        "node.getTag = nil "
        "log = log .. ' | ' .. repeated(function(n) return n:getTag() end, node)");
    EXPECT_EQ(eval("log"), "5 | own | 5");
    // Other objects of the class are not affected by one object's fields.
    run("a, b = kt.Node:create(), kt.Node:create() a:setTag(1) b:setTag(2) a.getTag = function() return 'a' end");
    EXPECT_EQ(eval("repeated(function(n) return n:getTag() end, a) .. repeated(function(n) return n:getTag() end, b)"),
              "a2");
}

TEST_F(LuaClassIndexTest, ClassMethodsAddedOverriddenAndRemovedAtRunTime)
{
    run("node, sprite, layer = kt.Node:create(), kt.Sprite:create(), kt.Layer:create() "
        "function describeAll() return node:describe() .. sprite:describe() .. layer:describe() end "
        "rawset(kt.Node, 'describe', function() return 'N' end) "
        "log = repeated(describeAll) "
        "rawset(kt.Sprite, 'describe', function() return 'S' end) "
        "log = log .. ' ' .. repeated(describeAll) "
        "rawset(kt.Sprite, 'describe', nil) "
        "log = log .. ' ' .. repeated(describeAll) "
        "rawset(kt.Node, 'describe', nil)");
    EXPECT_EQ(eval("log"), "NNN NSN NNN");
    EXPECT_EQ(errorOf("return node:describe()"), "case:1: attempt to call method 'describe' (a nil value)");
    // A script method overriding a bound one on the subclass only.
    run("rawset(kt.Sprite, 'setTag', function(self, tag) kt.Node.setTag(self, tag * 2) end) "
        "for i = 1, 150 do node:setTag(i) sprite:setTag(i) end "
        "rawset(kt.Sprite, 'setTag', nil)");
    EXPECT_EQ(eval("node:getTag() .. ' ' .. sprite:getTag()"), "150 300");
}

TEST_F(LuaClassIndexTest, VariablesGoThroughTheirGettersAndSetters)
{
    run("probe = tolua.cast(kt.Node:create(), 'test.Probe') rawset(kt.Node, 'value', 'class field') "
        "for i = 1, 150 do probe.value = i * 10 end "
        "read = repeated(function(p) return p.value end, probe)");
    // The setter took the value (no peer field), and the subclass's variable hides the base class's field.
    EXPECT_EQ(eval("read .. ' ' .. probe:getTag() .. ' ' .. tostring(tolua.getpeer(probe))"), "1500 150 nil");
    EXPECT_EQ(eval("kt.Node:create().value"), "class field");
}

TEST_F(LuaClassIndexTest, DeletedObjectsKeepTheirMethodsAndRefuseCalls)
{
    auto* kept = Node::create();
    kept->retain();
    auto* fielded = Node::create();
    fielded->retain();
    object_to_luaval<Node>(L, "kt.Node", kept);
    lua_setglobal(L, "kept");
    object_to_luaval<Node>(L, "kt.Node", fielded);
    lua_setglobal(L, "fielded");
    run("fielded.extra = 'x' for i = 1, 150 do kept:setTag(i) fielded:setTag(i) end");
    kept->release();
    fielded->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("type(kept.setTag) .. ' ' .. tostring(fielded.extra) .. ' ' .. tostring(tolua.isnull(kept))"),
              "function nil true");
    for (const char* name : {"kept", "fielded"}) {
        EXPECT_EQ(errorOf(std::string("for i = 1, 150 do ") + name + ":setTag(i) end"),
                  "case:1: invalid 'self' in function 'lua_kite_Node_setTag'")
            << name;
    }
}

TEST_F(LuaClassIndexTest, CastObjectsFindTheMethodsOfTheirNewClass)
{
    run("node = kt.Sprite:create() asNode = tolua.cast(node, 'kt.Node') "
        "flipped = repeated(function(n) return n.setFlippedX ~= nil end, asNode) "
        "asSprite = tolua.cast(asNode, 'kt.Sprite') "
        "for i = 1, 150 do asSprite:setFlippedX(i % 2 == 0) end");
    EXPECT_EQ(eval("flipped .. ' ' .. tostring(asSprite:isFlippedX()) .. ' ' .. differences(asSprite, keys)"),
              "true true ");
}

// The self check remembers yes answers per class; under compiled loops a wrong object must still be refused
// with the same texts.
TEST_F(LuaClassIndexTest, WrongObjectsAreRefusedAfterManyCompiledCalls)
{
    run("node, sprite = kt.Node:create(), kt.Sprite:create() "
        "setTag, setFlippedX = kt.Node.setTag, kt.Sprite.setFlippedX "
        "for i = 1, 300 do setTag(node, i) setTag(sprite, i) setFlippedX(sprite, true) end");
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"for i = 1, 300 do setFlippedX(i < 290 and sprite or node, true) end",
         "case:1: invalid 'self' in function 'lua_kite_Sprite_setFlippedX'"},
        {"for i = 1, 300 do setTag(i < 290 and node or 5, i) end",
         "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"for i = 1, 300 do setTag(i < 290 and node or kt.Scheduler:new(), i) end",
         "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"for i = 1, 300 do setTag(i < 290 and node or nil, i) end",
         "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"for i = 1, 300 do node:setTag(i < 290 and i or 'x') end",
         "case:1: invalid arguments in function 'lua_kite_Node_setTag'"},
        {"for i = 1, 300 do node:setPosition(i, i < 290 and 2 or {}) end",
         "case:1: kt.Node:setPosition has wrong number of arguments: 2, was expecting 2 \n"},
        {"for i = 1, 300 do node:setPosition(i, i < 290 and 0 or '0') end", "no error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.message) << c.code;
}

// debug.setfenv marks the objects it gives a peer; its checks and texts are the library's own.
TEST_F(LuaClassIndexTest, DebugSetfenvKeepsTheLibrarysTexts)
{
    lua_State* plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
    const char* cases[] = {"debug.setfenv(print, 5)", "debug.setfenv(print)", "debug.setfenv(1, {})",
                           "return debug.setfenv(function() end, {}) ~= nil"};
    for (const char* code : cases) {
        std::string expected = "no error";
        if (luaL_loadbuffer(plain, code, std::char_traits<char>::length(code), "=case") != 0 ||
            lua_pcall(plain, 0, 0, 0) != 0)
            expected = lua_tostring(plain, -1);
        lua_settop(plain, 0);
        EXPECT_EQ(errorOf(code), expected) << code;
    }
    lua_close(plain);
}

// Script finalizers that call methods while a state closes keep no answer behind: another state may take
// the addresses of this one's class tables.
std::vector<std::pair<size_t, size_t>> s_countsInFinalizers;

int recordAnswerCount(lua_State* L)
{
    const size_t before = lua_binding::selfAnswerCount();
    lua_pushvalue(L, 1);
    lua_call(L, 0, 0);
    s_countsInFinalizers.emplace_back(before, lua_binding::selfAnswerCount());
    return 0;
}

TEST_F(LuaClassIndexTest, ClosingStatesKeepNoAnswers)
{
    s_countsInFinalizers.clear();
    auto* node = Node::create();
    node->retain();
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    stack->retain();
    lua_State* other = stack->luaState();
    lua_register(other, "counted", recordAnswerCount);
    object_to_luaval<Node>(other, "kt.Node", node);
    lua_setglobal(other, "node");
    // Finalizers made before and after the first call, so that some run after the state's own end of answers.
    const char* code = R"(
        local function finalizer()
            return function() counted(function() node:getTag() node:getTag() end) end
        end
        proxies = {}
        for i = 1, 3 do proxies[#proxies + 1] = newproxy(true) getmetatable(proxies[#proxies]).__gc = finalizer() end
        node:setTag(9)
        for i = 1, 3 do proxies[#proxies + 1] = newproxy(true) getmetatable(proxies[#proxies]).__gc = finalizer() end
    )";
    ASSERT_EQ(luaL_dostring(other, code), 0) << lua_tostring(other, -1);
    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->release();

    ASSERT_EQ(s_countsInFinalizers.size(), 6u);
    size_t afterEnd = 0;
    for (const auto& counts : s_countsInFinalizers) {
        afterEnd += counts.first == 0 ? 1 : 0;
        EXPECT_EQ(counts.second, counts.first);
    }
    EXPECT_GT(afterEnd, 0u);
    EXPECT_EQ(lua_binding::selfAnswerCount(), 0u);
}

} // namespace
