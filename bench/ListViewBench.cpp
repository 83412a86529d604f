#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"

using namespace kite;

namespace {

constexpr int kItems = 500;
constexpr float kFrame = 1.f / 60.f;
constexpr int kFlingFrames = 120; // 2 s at 60 frames per second
constexpr float kViewHeight = 600.f;

double nowNs()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A running 300 × 600 list of 500 items, each a 100 × 40 picture with a system-font caption, as
// buttons and text widgets are made.
ui::ListView* makeList(Scene* scene)
{
    setenv("FONTCONFIG_FILE", KITE_FONTS_CONF, 0);
    const std::string picture = std::string(KITE_SOURCE_DIR) + "/tests/fixtures/ui/solid-100x40.png";
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(Size(300, kViewHeight));
    list->setPosition(Vec2(100, 20));
    list->setItemsMargin(4);
    list->setGravity(ui::ListView::Gravity::CENTER_HORIZONTAL);
    for (int i = 0; i < kItems; ++i) {
        ui::ImageView* item = ui::ImageView::create(picture);
        Label* caption = Label::createWithSystemFont("Item " + std::to_string(i), "DejaVu Sans", 16);
        caption->setPosition(Vec2(50, 20));
        item->addChild(caption);
        list->pushBackCustomItem(item);
    }
    scene->addChild(list);
    list->forceDoLayout();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return list;
}

// A 500-point flick up in 0.1 s through the view, as a finger gives it: the list is thrown at its
// top speed.
void fling(Director* director)
{
    GLView* view = director->getOpenGLView();
    const float height = view->getFrameSize().height;
    intptr_t ids[] = {0};
    float xs[] = {250};
    float ys[] = {height - 40};
    view->handleTouchesBegin(1, ids, xs, ys);
    director->getScheduler()->update(0.1f);
    ys[0] = height - 540;
    view->handleTouchesMove(1, ids, xs, ys);
    view->handleTouchesEnd(1, ids, xs, ys);
}

// Frames of a list flung for 2 s: each frame the fixed scroll step, then the visit and draw of the
// whole scene. Counters per frame: scroll_ms (the step), draw_ms (visit, render, swap), draw_calls;
// and flung_points, how far one throw carried the list after the finger left.
void BM_ListViewFlingFrame(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    ui::ListView* list = makeList(scene);
    director->mainLoop();
    director->mainLoop();

    double scrollNs = 0;
    double drawNs = 0;
    int64_t frames = 0;
    int64_t drawCalls = 0;
    int frameOfFling = kFlingFrames;
    float releasedAt = 0;
    float flung = 0;
    for (auto _ : state) {
        if (frameOfFling == kFlingFrames) {
            state.PauseTiming();
            flung = list->getInnerContainer()->getPositionY() - releasedAt;
            list->jumpToTop();
            fling(director);
            releasedAt = list->getInnerContainer()->getPositionY();
            frameOfFling = 0;
            state.ResumeTiming();
        }
        const double t0 = nowNs();
        director->getScheduler()->update(kFrame);
        const double t1 = nowNs();
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
        const double t2 = nowNs();
        scrollNs += t1 - t0;
        drawNs += t2 - t1;
        drawCalls = director->getRenderer()->getDrawnBatches();
        ++frames;
        ++frameOfFling;
    }
    if (frames > 0) {
        state.counters["scroll_ms"] = scrollNs / static_cast<double>(frames) / 1e6;
        state.counters["draw_ms"] = drawNs / static_cast<double>(frames) / 1e6;
        state.counters["draw_calls"] = static_cast<double>(drawCalls);
        // The distance of the last complete throw: 500 points at 1000 points per second.
        state.counters["flung_points"] = flung;
    }
    shutdownEngine();
}
BENCHMARK(BM_ListViewFlingFrame)->Iterations(6 * kFlingFrames)->Unit(benchmark::kMillisecond);

// A relayout of the whole list, as a change of its margin asks for at the next frame: every item's
// parameter fixed up, the inner container resized and the 500 items placed.
void BM_ListViewRelayout(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    ui::ListView* list = makeList(scene);
    float margin = 4;
    for (auto _ : state) {
        margin = margin == 4 ? 6 : 4;
        list->setItemsMargin(margin);
        list->forceDoLayout();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    shutdownEngine();
}
BENCHMARK(BM_ListViewRelayout)->Unit(benchmark::kMillisecond);

} // namespace
