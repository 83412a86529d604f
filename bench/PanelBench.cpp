#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lua.hpp"

#include "HeadlessDirector.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "game/showAlertParam.h"
#include "game/uiOperatorParam.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "scenes/GameSceneBase.h"

namespace {

// Entries of the registry and of the tables that map engine objects and functions to Lua, after a
// full collection: what a panel that comes and goes must give back.
int luaRegistryEntries(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    auto count = [L](int table) {
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            ++n;
            lua_pop(L, 1);
        }
        return n;
    };
    int total = count(LUA_REGISTRYINDEX);
    for (const char* name : {"toluafix_refid_ptr_mapping", "toluafix_refid_type_mapping",
                             "toluafix_refid_function_mapping", "tolua_value_root"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, name);
        if (lua_istable(L, -1))
            total += count(lua_gettop(L));
        lua_pop(L, 1);
    }
    return total;
}

int cachedTextures(kite::Director* director)
{
    const std::string info = director->getTextureCache()->getCachedTextureInfo();
    int n = 0;
    for (std::string::size_type at = info.find(" rc="); at != std::string::npos; at = info.find(" rc=", at + 1))
        ++n;
    return n;
}

// The message box of the test fixtures (layout, button image, script) raised by "show_alert" on
// the tips layer of a scene and closed by "ui_operator" (as leaving the scene closes it), then the
// frame that lets it go; 100 of these per iteration. Counters: ms per open and close, and the
// cached textures and Lua registry entries against those before the first.
void BM_MessageBoxOpenClose(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    files->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/alert/", true);
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    register_ui_moudle(L);
    tolua_TcpNetManual_open(L);
    lua_settop(L, 0);

    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    auto* scene = new GameSceneBase();
    scene->init();
    scene->autorelease();
    facade->registerMediator(new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene)));
    director->mainLoop();

    showAlertParam param;
    param.type = EMSG_ALERT;
    param.text = "Ready?";
    param.okScript = "on_ok";
    auto openAndClose = [&] {
        facade->sendNotification(CAppConsts::SHOW_ALERT, &param, "");
        uiOperatorParam close;
        close.op = UIOP_CLOSE;
        close.mediator = &facade->retrieveMediator("Alert");
        close.layer = EUI_GUI;
        facade->sendNotification(CAppConsts::UI_OPERATOR, &close, "");
        // The script's notes would pile up.
        lua_pushnil(L);
        lua_setglobal(L, "alert_calls");
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    };
    // The first load reads the files and fills the caches: not counted.
    openAndClose();
    const int texturesBefore = cachedTextures(director);
    const int registryBefore = luaRegistryEntries(L);

    constexpr int kOpens = 100;
    for (auto _ : state)
        for (int i = 0; i < kOpens; ++i)
            openAndClose();
    director->mainLoop();
    state.counters["ms_per_open"] =
        benchmark::Counter(static_cast<double>(kOpens) / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["textures_delta"] = cachedTextures(director) - texturesBefore;
    state.counters["lua_registry_delta"] = luaRegistryEntries(L) - registryBefore;

    delete facade->removeMediator("main_mediator");
    kite::ScriptEngineManager::getInstance()->removeScriptEngine();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    files->setSearchPaths(savedPaths);
    kite::shutdownEngine();
    delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
}
BENCHMARK(BM_MessageBoxOpenClose)->Unit(benchmark::kMillisecond);

} // namespace
