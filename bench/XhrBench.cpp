// Scripts moving large payloads: a 50 MB HTTP reply through kt.XMLHttpRequest (the longest frame
// while it arrives, and the read of its text), from a server on 127.0.0.1, and a 16 MiB string
// sent through kt.WebSocket to a peer that acknowledges each message with a short answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lua.hpp"

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/Scheduler.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/services/LuaWebSocket.h"
#include "network/HttpClient.h"
#include "runtime/Director.h"
#include "CopyTimes.h"
#include "WebSocketAckPeer.h"
#include "support/PythonPeer.h"
#include "support/LoopbackHttpServer.h"

namespace {

constexpr size_t kFiftyMB = 50 * 1024 * 1024;

lua_State* luaWithNetwork()
{
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    register_network_module(L);
    return L;
}

// A script that fetches url into the global xhr, with a handler whose body is given.
std::string xhrScript(const std::string& url, const std::string& handler)
{
    return "done = false\n"
           "xhr = kt.XMLHttpRequest:new()\n"
           "xhr:retain()\n"
           "xhr:open('GET', '" +
           url + "')\nxhr:registerScriptHandler(function()\n" + handler + "\nend)\nxhr:send()\n";
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames until the global `name` is true (bounded); false when it never was. `longest`, when
// given, is raised to the longest frame seen.
bool frameUntil(lua_State* L, const char* name, double* longest = nullptr)
{
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        lua_getglobal(L, name);
        const bool set = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (set)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        const auto start = std::chrono::steady_clock::now();
        scheduler->update(1.0f / 60);
        if (longest)
            *longest = std::max(*longest, secondsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_XhrFrameGapWhileReceiving50MB(benchmark::State& state)
{
    const std::string body(kFiftyMB, 'x');
    kite::test::LoopbackHttpServer server(
        {kite::test::LoopbackHttpServer::reply("200 OK", "Content-Type: text/plain\r\n", body)});
    lua_State* L = luaWithNetwork();
    // A handler that reads the text twice, as scripts commonly do.
    const std::string script =
        xhrScript(server.url("/big"), "if #xhr.responseText > 0 then size = #xhr.responseText end\ndone = true");
    double longest = 0;
    for (auto _ : state) {
        if (luaL_dostring(L, script.c_str()) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        const bool done = frameUntil(L, "done", &longest);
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

// The one read of responseText on a 50 MB reply, timed alone (the reply arrives untimed); compare
// with BM_LuaPushlstring50MB, one plain copy of 50 MB into a Lua string.
void BM_XhrResponseTextRead50MB(benchmark::State& state)
{
    // A different body each time: an equal string still alive would be reused, not copied.
    std::vector<std::string> replies;
    for (char fill = 'a'; fill < 'f'; ++fill)
        replies.push_back(kite::test::LoopbackHttpServer::reply("200 OK", "Content-Type: text/plain\r\n",
                                                                std::string(kFiftyMB, fill)));
    kite::test::LoopbackHttpServer server(std::move(replies));
    lua_State* L = luaWithNetwork();
    const std::string script = xhrScript(server.url("/big"), "done = true");
    CopyTimes times;
    for (auto _ : state) {
        if (luaL_dostring(L, script.c_str()) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        if (!frameUntil(L, "done")) {
            state.SkipWithError("the reply never came");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        luaL_dostring(L, "size = #xhr.responseText");
        const double spent = secondsSince(start);
        times.add(state, spent);
        luaL_dostring(L, "xhr:release() xhr = nil collectgarbage()");
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    times.report(state);
    kite::network::HttpClient::destroyInstance();
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_XhrResponseTextRead50MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_LuaPushlstring50MB(benchmark::State& state)
{
    const std::string body(kFiftyMB, 'x');
    lua_State* L = luaWithNetwork();
    CopyTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lua_pushlstring(L, body.data(), body.size());
        const double spent = secondsSince(start);
        times.add(state, spent);
        lua_pop(L, 1);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    times.report(state);
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_LuaPushlstring50MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Main-thread time of a script's sendString of a 16 MiB string (which the socket must copy),
// each after the last one is through; compare with BM_Memcpy16MiB.
void BM_LuaWebSocketSendString16MiB(benchmark::State& state)
{
    kite::test::PythonPeer peer(webSocketAckPeerScript());
    if (!peer.port()) {
        state.SkipWithError(kite::test::webSocketServerFailure(peer).c_str());
        return;
    }
    lua_State* L = luaWithNetwork();
    const std::string script = "big = string.rep('m', 16 * 1024 * 1024)\n"
                               "open, acked, closed = false, false, false\n"
                               "ws = kt.WebSocket:create('ws://127.0.0.1:" +
                               std::to_string(peer.port()) +
                               "/')\n"
                               "ws:registerScriptHandler(function() open = true end, 0)\n"
                               "ws:registerScriptHandler(function() acked = true end, 1)\n"
                               "ws:registerScriptHandler(function() open, acked, closed = true, true, true end, 2)\n";
    if (luaL_dostring(L, script.c_str()) != 0 || !frameUntil(L, "open")) {
        state.SkipWithError("no connection");
        return;
    }
    CopyTimes times;
    for (auto _ : state) {
        luaL_dostring(L, "acked = false");
        lua_getglobal(L, "ws");
        lua_getfield(L, -1, "sendString");
        lua_insert(L, -2);
        lua_getglobal(L, "big");
        const auto start = std::chrono::steady_clock::now();
        lua_call(L, 2, 0);
        const double spent = secondsSince(start);
        times.add(state, spent);
        const bool acked = frameUntil(L, "acked");
        lua_getglobal(L, "closed");
        const bool closed = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (!acked || closed) {
            state.SkipWithError("no answer");
            break;
        }
    }
    luaL_dostring(L, "ws = nil big = nil collectgarbage() collectgarbage()");
    times.report(state);
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_LuaWebSocketSendString16MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

} // namespace
