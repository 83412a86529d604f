#include <benchmark/benchmark.h>

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/Value.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"

namespace {

class BenchNode : public kite::Node
{
public:
    BenchNode() = default;
};

// The installed Lua engine, with the generated engine bindings, for one benchmark run.
class EngineScope
{
public:
    EngineScope()
    {
        engine = kite::LuaEngine::getInstance();
        kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->luaState();
    }
    ~EngineScope()
    {
        kite::ScriptEngineManager::getInstance()->removeScriptEngine();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    kite::LuaEngine* engine;
    kite::LuaStack* stack;
    lua_State* L;
};

// Native -> Lua handler -> int result, as every engine event travels.
void BM_LuaExecuteFunctionByHandler(benchmark::State& state)
{
    EngineScope scope;
    luaL_dostring(scope.L, "function add(a, b) return a + b end");
    lua_getglobal(scope.L, "add");
    const int handler = toluafix_ref_function(scope.L, -1, 0);
    lua_settop(scope.L, 0);
    int sum = 0;
    for (auto _ : state) {
        scope.stack->pushInt(1);
        scope.stack->pushInt(2);
        sum += scope.stack->executeFunctionByHandler(handler, 2);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LuaExecuteFunctionByHandler);

// A second push of an object finds its userdata again.
void BM_LuaPushAlreadyPushedObject(benchmark::State& state)
{
    EngineScope scope;
    auto* node = new BenchNode();
    scope.stack->pushObject(node, "kt.Node");
    lua_settop(scope.L, 0);
    for (auto _ : state) {
        scope.stack->pushObject(node, "kt.Node");
        lua_settop(scope.L, 0);
    }
    state.SetItemsProcessed(state.iterations());
    node->release();
}
BENCHMARK(BM_LuaPushAlreadyPushedObject);

// A 100-entry ValueMap to a Lua table and back.
void BM_LuaValueMapRoundTrip(benchmark::State& state)
{
    EngineScope scope;
    kite::ValueMap map;
    for (int i = 0; i < 100; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 3 == 0)
            map[key] = kite::Value(i * 0.5);
        else if (i % 3 == 1)
            map[key] = kite::Value("text " + std::to_string(i));
        else
            map[key] = kite::Value(i % 2 == 0);
    }
    for (auto _ : state) {
        ktvaluemap_to_luaval(scope.L, map);
        kite::ValueMap back;
        luaval_to_ktvaluemap(scope.L, -1, &back);
        lua_settop(scope.L, 0);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LuaValueMapRoundTrip);

// Calls of one bound node method from a Lua loop; argument 0 runs the interpreter only, 1 the
// JIT compiler too. The reported time per item is the time per call.
void runNodeLoop(benchmark::State& state, const char* loop, const char* setup = "")
{
    EngineScope scope;
    const bool jit = state.range(0) != 0;
    auto* node = kite::Node::create();
    node->retain();
    object_to_luaval<kite::Node>(scope.L, "kt.Node", node);
    lua_setglobal(scope.L, "node");
    if (luaL_dostring(scope.L, setup) != 0) {
        state.SkipWithError(lua_tostring(scope.L, -1));
        node->release();
        return;
    }
    const std::string code = std::string(jit ? "jit.on() " : "jit.off() ") + "jit.flush() " +
                             "return function(n) local node = node " + loop + " end";
    if (luaL_dostring(scope.L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(scope.L, -1));
        node->release();
        return;
    }
    const int handler = toluafix_ref_function(scope.L, -1, 0);
    lua_settop(scope.L, 0);
    constexpr int kCallsPerRun = 10000;
    for (auto _ : state) {
        toluafix_get_function_by_refid(scope.L, handler);
        lua_pushinteger(scope.L, kCallsPerRun);
        if (lua_pcall(scope.L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(scope.L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    // Seconds per call, shown with its SI prefix (n for nanoseconds).
    state.counters["per_call"] =
        benchmark::Counter(kCallsPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(jit ? "jit on" : "jit off");
    node->release();
}

void BM_LuaNodeSetPosition(benchmark::State& state)
{
    runNodeLoop(state, "for i = 1, n do node:setPosition(i, 2) end");
}
BENCHMARK(BM_LuaNodeSetPosition)->Arg(0)->Arg(1);

// KTPoint(x, y) of the older API: a plain table made through the class's call event and the two
// forms of its constructor; beside it the table a script could write itself.
void BM_LuaKTPointCreate(benchmark::State& state)
{
    runNodeLoop(state, "local p for i = 1, n do p = KTPoint(i, 2) end");
}
BENCHMARK(BM_LuaKTPointCreate)->Arg(0)->Arg(1);

void BM_LuaPointTableLiteral(benchmark::State& state)
{
    runNodeLoop(state, "local p for i = 1, n do p = {x = i, y = 2} end");
}
BENCHMARK(BM_LuaPointTableLiteral)->Arg(0)->Arg(1);

// The two halves of a method call: finding the method through the class's index event, and calling
// the bound function once found.
void BM_LuaNodeMethodLookup(benchmark::State& state)
{
    runNodeLoop(state, "local f for i = 1, n do f = node.setPosition end");
}
BENCHMARK(BM_LuaNodeMethodLookup)->Arg(0)->Arg(1);

void BM_LuaNodeSetPositionFound(benchmark::State& state)
{
    runNodeLoop(state, "local f = node.setPosition for i = 1, n do f(node, i, 2) end");
}
BENCHMARK(BM_LuaNodeSetPositionFound)->Arg(0)->Arg(1);

// The same over 64 nodes and sprites in turn, as a script moving many objects calls it: the JIT compiler
// cannot lift the lookup out of the loop.
const char kManyNodes[] = "nodes = {} for i = 1, 64 do "
                          "nodes[i] = i % 2 == 0 and kt.Node:create() or kt.Sprite:create() end";

void BM_LuaNodesSetPosition(benchmark::State& state)
{
    runNodeLoop(state, "local nodes = nodes for i = 1, n do nodes[i % 64 + 1]:setPosition(i, 2) end", kManyNodes);
}
BENCHMARK(BM_LuaNodesSetPosition)->Arg(0)->Arg(1);

void BM_LuaNodesMethodLookup(benchmark::State& state)
{
    runNodeLoop(state, "local nodes, f = nodes for i = 1, n do f = nodes[i % 64 + 1].setPosition end", kManyNodes);
}
BENCHMARK(BM_LuaNodesMethodLookup)->Arg(0)->Arg(1);

void BM_LuaNodesSetPositionFound(benchmark::State& state)
{
    runNodeLoop(state, "local nodes, f = nodes, kt.Node.setPosition for i = 1, n do f(nodes[i % 64 + 1], i, 2) end",
                kManyNodes);
}
BENCHMARK(BM_LuaNodesSetPositionFound)->Arg(0)->Arg(1);

// Stores of a script field on an object (kept in its peer table): a script keeping its state on a node.
void BM_LuaNodeFieldStore(benchmark::State& state)
{
    runNodeLoop(state, "for i = 1, n do node.speed = i end");
}
BENCHMARK(BM_LuaNodeFieldStore)->Arg(0)->Arg(1);

void BM_LuaNodeGetPosition(benchmark::State& state)
{
    runNodeLoop(state, "local p for i = 1, n do p = node:getPosition() end");
}
BENCHMARK(BM_LuaNodeGetPosition)->Arg(0)->Arg(1);

} // namespace
