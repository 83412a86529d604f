// A script receiving a large HTTP reply through kt.XMLHttpRequest: the longest frame while it
// arrives, from a server on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "lua.hpp"

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/Scheduler.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/services/LuaWebSocket.h"
#include "network/HttpClient.h"
#include "runtime/Director.h"
#include "support/LoopbackHttpServer.h"

namespace {

void BM_XhrFrameGapWhileReceiving50MB(benchmark::State& state)
{
    const std::string body(50 * 1024 * 1024, 'x');
    kite::test::LoopbackHttpServer server(
        {kite::test::LoopbackHttpServer::reply("200 OK", "Content-Type: text/plain\r\n", body)});
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    register_network_module(L);
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    const std::string script = "done = false\n"
                               "xhr = kt.XMLHttpRequest:new()\n"
                               "xhr:retain()\n"
                               "xhr:open('GET', '" +
                               server.url("/big") +
                               "')\n"
                               // A handler that reads the text twice, as scripts commonly do.
                               "xhr:registerScriptHandler(function()\n"
                               "  if #xhr.responseText > 0 then size = #xhr.responseText end\n"
                               "  done = true\n"
                               "end)\n"
                               "xhr:send()\n";
    double longest = 0;
    for (auto _ : state) {
        if (luaL_dostring(L, script.c_str()) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            const auto start = std::chrono::steady_clock::now();
            scheduler->update(1.0f / 60);
            longest =
                std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            lua_getglobal(L, "done");
            done = lua_toboolean(L, -1);
            lua_pop(L, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        luaL_dostring(L, "xhr:release() xhr = nil collectgarbage()");
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        if (!done) {
            state.SkipWithError("the reply never came");
            break;
        }
    }
    state.counters["frame_max_ms"] = longest * 1e3;
    kite::network::HttpClient::destroyInstance();
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_XhrFrameGapWhileReceiving50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
