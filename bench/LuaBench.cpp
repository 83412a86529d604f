#include <benchmark/benchmark.h>

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/Value.h"
#include "lua/LuaBasicConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ToluaFix.h"

namespace {

class BenchNode : public kite::Node
{
public:
    BenchNode() = default;
};

int registerBenchClasses(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "kt.Ref");
    tolua_usertype(L, "kt.Node");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    tolua_cclass(L, "Ref", "kt.Ref", "", nullptr);
    tolua_cclass(L, "Node", "kt.Node", "kt.Ref", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    g_luaType[typeid(BenchNode).name()] = "kt.Node";
    return 0;
}

// The installed Lua engine for one benchmark run.
class EngineScope
{
public:
    EngineScope()
    {
        kite::LuaStack::setBindingRegistrar(kite::LuaStack::BindingStep::KiteModule, registerBenchClasses);
        engine = kite::LuaEngine::getInstance();
        kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->luaState();
    }
    ~EngineScope()
    {
        kite::ScriptEngineManager::getInstance()->removeScriptEngine();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        kite::LuaStack::setBindingRegistrar(kite::LuaStack::BindingStep::KiteModule, nullptr);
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

} // namespace
