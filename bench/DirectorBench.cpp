#include <benchmark/benchmark.h>

#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/GLViewImpl.h"

namespace {

// One empty frame of the director's loop on a headless view: time step, scheduler, clear,
// scene switch check, render, events, swap and the pool drain.
void BM_DirectorEmptyFrameHeadless(benchmark::State& state)
{
    kite::GLViewImpl* view = kite::GLViewImpl::createHeadless("bench", 960, 640);
    if (!view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kite::Director* director = kite::Director::getInstance();
    director->setOpenGLView(view);
    director->runWithScene(kite::Scene::create());
    for (auto _ : state)
        director->mainLoop();
    state.SetItemsProcessed(state.iterations());
    director->end();
    director->mainLoop();
    kite::DirectorCaller::destroy();
}
BENCHMARK(BM_DirectorEmptyFrameHeadless)->Unit(benchmark::kMicrosecond);

} // namespace
