// Calls of the game's script API from a Lua loop next to the engine's node:setPosition, on one
// engine with both opened as the client opens them. Argument 0 runs the interpreter only, 1 the
// JIT compiler too; per_call is the time of one call.
#include <benchmark/benchmark.h>

#include <string>

#include "lua.hpp"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "lua/LuaBasicConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/ToluaFix.h"

namespace {

constexpr int kCallsPerRun = 10000;

// `body` runs with n, the node as `node` and a fresh message as `msg`.
void runLoop(benchmark::State& state, const char* body)
{
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    tolua_TcpNetManual_open(L);
    auto* node = kite::Node::create();
    node->retain();
    object_to_luaval<kite::Node>(L, "kt.Node", node);
    lua_setglobal(L, "node");
    const bool jit = state.range(0) != 0;
    const std::string code = std::string(jit ? "jit.on() " : "jit.off() ") + "jit.flush() " +
                             "return function(n) local node = node local msg = TransMsg:new() " + body +
                             " msg:delete() end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
    } else {
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        for (auto _ : state) {
            toluafix_get_function_by_refid(L, handler);
            lua_pushinteger(L, kCallsPerRun);
            if (lua_pcall(L, 1, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
        state.counters["per_call"] = benchmark::Counter(kCallsPerRun, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
        state.SetLabel(jit ? "jit on" : "jit off");
    }
    node->release();
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_GameLuaNodeSetPosition(benchmark::State& state)
{
    runLoop(state, "for i = 1, n do node:setPosition(i, 2) end");
}
BENCHMARK(BM_GameLuaNodeSetPosition)->Arg(0)->Arg(1);

void BM_GameLuaTransMsgWriteWord(benchmark::State& state)
{
    runLoop(state, "for i = 1, n do msg:writeWord(i) end");
}
BENCHMARK(BM_GameLuaTransMsgWriteWord)->Arg(0)->Arg(1);

} // namespace
