#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <cstdint>

#include "lua.hpp"

#include "2d/Scene.h"
#include "base/ScriptEngineManager.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/GLView.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "ui/ImageView.h"

using namespace kite;

namespace {

// The listener a script sets: it counts the events it gets, so the call does some Lua work.
const char kListener[] = "events = 0 widget:addTouchEventListener(function(sender, kind) events = events + 1 end)";

// A tap on a touch-enabled widget from the view to the widget's touch listener: the view's touch,
// the event dispatcher, the widget's hit test, and the listener. range(0) picks the listener: 0 a
// native one (the path without Lua), 1 a Lua function set through ktui.Widget:addTouchEventListener.
// Each tap is two events (began and ended) that reach the listener; per_event is the time of one.
void BM_LuaWidgetTouchListener(benchmark::State& state)
{
    const bool script = state.range(0) != 0;
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->luaState();
    register_ui_moudle(L);

    Scene* scene = Scene::create();
    ui::ImageView* widget = ui::ImageView::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(100, 50));
    widget->setPosition(Vec2(200, 150));
    widget->setTouchEnabled(true);
    scene->addChild(widget);
    director->runWithScene(scene);
    director->mainLoop(); // the scene enters and the widget's touch listener goes live

    int64_t nativeEvents = 0;
    if (script) {
        object_to_luaval<ui::ImageView>(L, "ktui.ImageView", widget);
        lua_setglobal(L, "widget");
        if (luaL_dostring(L, kListener) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_settop(L, 0);
            shutdownEngine();
            return;
        }
    } else {
        widget->addTouchEventListener([&nativeEvents](Ref*, ui::Widget::TouchEventType) { ++nativeEvents; });
    }

    GLView* view = director->getOpenGLView();
    intptr_t ids[] = {0};
    float xs[] = {200};
    float ys[] = {view->getFrameSize().height - 150};
    for (auto _ : state) {
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }

    int64_t events = nativeEvents;
    if (script) {
        lua_getglobal(L, "events");
        events = static_cast<int64_t>(lua_tointeger(L, -1));
        lua_settop(L, 0);
    }
    if (events != 2 * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("not every touch reached the listener");
    state.SetItemsProcessed(events);
    // Seconds per event, shown with its SI prefix (n for nanoseconds).
    state.counters["per_event"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(script ? "Lua listener" : "native listener");
    shutdownEngine();
}
BENCHMARK(BM_LuaWidgetTouchListener)->Arg(0)->Arg(1);

} // namespace
