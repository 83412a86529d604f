/*
 * Measures what a frame costs when its nodes are drawn by Lua functions. The benchmark starts a
 * headless director, makes the Lua engine the script engine, runs the scene script with the node
 * count and the JIT switch, then times main-loop passes one by one. Script errors are found by
 * comparing the stack's error count with a value taken before the script ran, once after setup and
 * once after the loop.
 */
#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <string>

#include "lua.hpp"

#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

// N script-drawn nodes: each draw function gets its transform and draws a small solid rectangle
// where the transform puts the node, through kt.DrawPrimitives.
const char kScene[] = R"(
local count, jitOn = ...
if jitOn then jit.on() else jit.off() end
jit.flush()
local director = kt.Director:getInstance()
local size = director:getWinSize()
local scene = kt.Scene:create()
local P = kt.DrawPrimitives
local colour = {r = 0.2, g = 0.6, b = 1, a = 1}
for i = 1, count do
    local node = kt.GLNode:create()
    node:setPosition((i * 37) % size.width, (i * 53) % size.height)
    node:registerScriptDrawHandler(function(transform, flags)
        local x, y = transform[13], transform[14]
        P.drawSolidRect({x = x, y = y}, {x = x + 8, y = y + 8}, colour)
    end)
    scene:addChild(node)
end
director:runWithScene(scene)
)";

// One headless 960 x 640 frame through the director's main loop with the nodes' draw functions
// called from the render pass; the GPU's work is waited for and counted apart. range(1): JIT on.
void BM_LuaGLNodeFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool jit = state.range(1) != 0;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    kite::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->luaState();
    // Loading only compiles the script and leaves it on the Lua stack as a function. On failure
    // the top holds the message instead, so it is read before the stack is cleaned.
    if (luaL_loadstring(L, kScene) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        stack->clean();
        kite::shutdownEngine();
        return;
    }
    // Pushed in the order the script unpacks them from `...`, count first; the 2 given to
    // executeFunction is the number of these arguments.
    stack->pushInt(count);
    stack->pushBoolean(jit);
    const unsigned int errors = stack->getErrorCount();
    stack->executeFunction(2);
    stack->clean();
    if (stack->getErrorCount() != errors) {
        state.SkipWithError(stack->getLastError().c_str());
        kite::shutdownEngine();
        return;
    }
    // glFinish then drains this frame's GPU work, so the first timed frame does not wait for it.
    director->mainLoop(); // the scene enters
    glFinish();

    using Clock = std::chrono::steady_clock;
    double cpuNs = 0;
    double gpuNs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        director->mainLoop();
        const auto drawn = Clock::now();
        glFinish();
        const auto end = Clock::now();
        cpuNs += std::chrono::duration<double, std::nano>(drawn - start).count();
        gpuNs += std::chrono::duration<double, std::nano>(end - drawn).count();
    }
    if (stack->getErrorCount() != errors)
        state.SkipWithError(stack->getLastError().c_str());
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["cpu_frame_ms"] = cpuNs / frames / 1e6;
        state.counters["gpu_wait_ms"] = gpuNs / frames / 1e6;
        // Nanoseconds to microseconds, shared over the nodes: a CPU frame of 2,000,000 ns with 100
        // nodes gives 20.
        state.counters["us_per_node"] = cpuNs / frames / count / 1e3;
    }
    state.SetLabel(jit ? "jit on" : "jit off");
    kite::shutdownEngine();
}
BENCHMARK(BM_LuaGLNodeFrame)->ArgNames({"nodes", "jit"})->Args({100, 1})->Args({100, 0})->Unit(benchmark::kMillisecond);

} // namespace
