#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <string>

#include "lua.hpp"

#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"

namespace {

// The demo's scene at a larger count: N balls from the demo sheet, each moved every frame by a
// scheduled Lua function that bounces it off the window's edges. range(1) picks the parent: 1 a
// sprite batch node on the sheet's texture, 0 the scene itself (the renderer batches by texture).
const char kScene[] = R"(
local count, batched = ...
local director = kt.Director:getInstance()
local size = director:getWinSize()
kt.SpriteFrameCache:getInstance():addSpriteFrames("sprites/sheet.plist")
local scene = kt.Scene:create()
local parent = scene
if batched then
    parent = kt.SpriteBatchNode:createWithTexture(
        kt.SpriteFrameCache:getInstance():getSpriteFrame("ball-0"):getTexture(), count)
    scene:addChild(parent)
end
local balls = {}
local seed = 1
local function random()
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
end
for i = 1, count do
    local sprite = kt.Sprite:createWithSpriteFrameName("ball-" .. (i % 4))
    local ball = {sprite = sprite, x = random() * size.width, y = random() * size.height,
                  vx = (random() - 0.5) * 240, vy = (random() - 0.5) * 240}
    sprite:setPosition(ball.x, ball.y)
    parent:addChild(sprite)
    balls[i] = ball
end
local w, h = size.width, size.height
director:getScheduler():scheduleScriptFunc(function(dt)
    dt = 1 / 60 -- a fixed step, so every run does the same work
    for i = 1, #balls do
        local ball = balls[i]
        local x, y = ball.x + ball.vx * dt, ball.y + ball.vy * dt
        if x < 0 or x > w then ball.vx = -ball.vx end
        if y < 0 or y > h then ball.vy = -ball.vy end
        ball.x, ball.y = x, y
        ball.sprite:setPosition(x, y)
    end
end, 0, false)
director:runWithScene(scene)
)";

// A headless 960 x 640 frame of the scene through the director's main loop: the scheduled Lua
// update, the visit and the renderer, then the GPU's work (Mesa's software rasteriser here), which
// is waited for and counted apart. Counters in milliseconds per frame: the Lua update, the visit
// and render, both together (the CPU frame), the wait for the GPU; and the Lua update per sprite.
void BM_LuaMovedSpriteScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(KITE_SOURCE_DIR "/demo/bundle", true);

    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    kite::LuaStack* stack = engine->getLuaStack();
    auto finish = [&]() {
        files->setSearchPaths(searchPaths);
        kite::shutdownEngine();
    };
    lua_State* L = stack->luaState();
    if (luaL_loadstring(L, kScene) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        stack->clean();
        finish();
        return;
    }
    stack->pushInt(count);
    stack->pushBoolean(batched);
    const unsigned int errors = stack->getErrorCount();
    stack->executeFunction(2);
    stack->clean();
    if (stack->getErrorCount() != errors) {
        state.SkipWithError(stack->getLastError().c_str());
        finish();
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point frameStart;
    Clock::time_point updated;
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        kite::Director::EVENT_AFTER_UPDATE, [&updated](kite::EventCustom*) { updated = Clock::now(); });
    director->mainLoop(); // the scene enters
    glFinish();

    double updateNs = 0;
    double restNs = 0;
    double gpuNs = 0;
    for (auto _ : state) {
        frameStart = Clock::now();
        director->mainLoop();
        const auto drawn = Clock::now();
        glFinish();
        const auto end = Clock::now();
        updateNs += std::chrono::duration<double, std::nano>(updated - frameStart).count();
        restNs += std::chrono::duration<double, std::nano>(drawn - updated).count();
        gpuNs += std::chrono::duration<double, std::nano>(end - drawn).count();
    }
    if (stack->getErrorCount() != errors)
        state.SkipWithError(stack->getLastError().c_str());
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["lua_update_ms"] = updateNs / frames / 1e6;
        state.counters["visit_render_ms"] = restNs / frames / 1e6;
        state.counters["gpu_wait_ms"] = gpuNs / frames / 1e6;
        state.counters["cpu_frame_ms"] = (updateNs + restNs) / frames / 1e6;
        state.counters["lua_ns_per_sprite"] = updateNs / frames / count;
    }
    state.SetItemsProcessed(state.iterations() * count);

    director->getEventDispatcher()->removeEventListener(listener);
    finish();
}
BENCHMARK(BM_LuaMovedSpriteScene)
    ->ArgNames({"sprites", "batched"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
