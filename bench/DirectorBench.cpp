#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include "2d/Scene.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

// One empty frame of the director's loop on a headless view: time step, scheduler, clear,
// scene switch check, render, events, swap and the pool drain.
void BM_DirectorEmptyFrameHeadless(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    director->runWithScene(kite::Scene::create());
    for (auto _ : state)
        director->mainLoop();
    state.SetItemsProcessed(state.iterations());
    kite::shutdownEngine();
}
BENCHMARK(BM_DirectorEmptyFrameHeadless)->Unit(benchmark::kMicrosecond);

} // namespace
