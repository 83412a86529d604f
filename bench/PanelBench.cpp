#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <chrono>
#include <string>
#include <vector>

#include "lua.hpp"

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "game/AppFacade.h"
#include "game/MainMediator.h"
#include "game/UIOperatorUtils.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "scenes/GameSceneBase.h"

namespace {

constexpr int kBoxesPerRun = 100;

// Entries of a table in the Lua registry, or of the registry itself for null.
int registryEntries(lua_State* L, const char* table)
{
    if (table)
        lua_getfield(L, LUA_REGISTRYINDEX, table);
    else
        lua_pushvalue(L, LUA_REGISTRYINDEX);
    int count = 0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

// Lines of the texture cache's description less its summary line: the cached textures.
int cachedTextures(kite::Director* director)
{
    const std::string info = director->getTextureCache()->getCachedTextureInfo();
    int lines = 0;
    for (char c : info)
        lines += c == '\n';
    return lines > 0 ? lines - 1 : 0;
}

struct Counts
{
    int textures;
    int registry;
    int objects;
};

Counts countNow(kite::Director* director, lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return {cachedTextures(director), registryEntries(L, nullptr), registryEntries(L, "tolua_value_root")};
}

// A script raises the message box (the test fixture's layout and recording script) on the tips
// layer of the current scene and closes it again, 100 times per run: what one open and close
// costs, and whether the textures and the Lua registry are back where they were after the first.
void BM_MessageBoxOpenClose(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(KITE_TEST_FIXTURES "/panels/alert/", true);
    auto* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    tolua_TcpNetManual_open(L);

    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    auto* scene = new GameSceneBase();
    scene->init();
    facade->registerMediator(new MainMediator("main_mediator", scene));
    director->mainLoop();

    auto cycle = [&] {
        UIOperatorUtils::showScriptAlert("benchmark", EMSG_ALERT, "", "");
        UIOperatorUtils::doPanelOpCmdByMediator(UIOP_CLOSE, "Alert");
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    };
    // Each box that opens is counted, so a run that opens nothing cannot pass for a fast one.
    luaL_dostring(L, "opened = 0 function gFn_on_operate_panel(op) if op == 1 then opened = opened + 1 end end");
    cycle();
    const Counts start = countNow(director, L);

    using Clock = std::chrono::steady_clock;
    double ms = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int i = 0; i < kBoxesPerRun; ++i)
            cycle();
        ms += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    const Counts end = countNow(director, L);
    const double boxes = static_cast<double>(state.iterations()) * kBoxesPerRun;
    lua_getglobal(L, "opened");
    if (lua_tonumber(L, -1) != boxes + 1)
        state.SkipWithError("a message box did not open");
    lua_pop(L, 1);
    state.SetItemsProcessed(static_cast<int64_t>(boxes));
    state.counters["ms_per_open"] = boxes > 0 ? ms / boxes : 0;
    state.counters["textures_start"] = start.textures;
    state.counters["textures_end"] = end.textures;
    state.counters["registry_start"] = start.registry;
    state.counters["registry_end"] = end.registry;
    state.counters["lua_objects_start"] = start.objects;
    state.counters["lua_objects_end"] = end.objects;
    state.SetLabel("items: boxes opened and closed");

    files->setSearchPaths(searchPaths);
    delete facade->removeMediator("main_mediator");
    scene->release();
    kite::shutdownEngine();
    delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_MessageBoxOpenClose)->Unit(benchmark::kMillisecond);

} // namespace
