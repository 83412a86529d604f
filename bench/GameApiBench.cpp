#include <benchmark/benchmark.h>

#include <string>

#include "lua.hpp"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/core/ToluaFix.h"

namespace {

// Calls of the game's own API from a Lua loop next to the engine's node:setPosition; argument 0
// runs the interpreter only, 1 the JIT compiler too. The loop makes its own message (msg), Lua-
// owned, and the engine node (node).
void runLoop(benchmark::State& state, const char* loop)
{
    auto* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    tolua_TcpNetManual_open(L);
    const bool jit = state.range(0) != 0;
    auto* node = kite::Node::create();
    node->retain();
    object_to_luaval<kite::Node>(L, "kt.Node", node);
    lua_setglobal(L, "node");
    const std::string code = std::string(jit ? "jit.on() " : "jit.off() ") + "jit.flush() " +
                             "return function(n) local node, msg = node, TransMsg() " + loop + " end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        node->release();
        return;
    }
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    constexpr int kCallsPerRun = 10000;
    for (auto _ : state) {
        toluafix_get_function_by_refid(L, handler);
        lua_pushinteger(L, kCallsPerRun);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    state.counters["per_call"] =
        benchmark::Counter(kCallsPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(jit ? "jit on" : "jit off");
    node->release();
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_GameApiTransMsgWriteWord(benchmark::State& state)
{
    runLoop(state, "for i = 1, n do msg:writeWord(i) end");
}
BENCHMARK(BM_GameApiTransMsgWriteWord)->Arg(0)->Arg(1);

// A read past the end: the checks, the conversion and the call, without the buffer growing.
void BM_GameApiTransMsgReadWordAtEnd(benchmark::State& state)
{
    runLoop(state, "local w for i = 1, n do w = msg:readWord() end");
}
BENCHMARK(BM_GameApiTransMsgReadWordAtEnd)->Arg(0)->Arg(1);

void BM_GameApiBesideNodeSetPosition(benchmark::State& state)
{
    runLoop(state, "for i = 1, n do node:setPosition(i, 2) end");
}
BENCHMARK(BM_GameApiBesideNodeSetPosition)->Arg(0)->Arg(1);

} // namespace
