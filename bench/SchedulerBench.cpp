#include <benchmark/benchmark.h>

#include <vector>

#include "base/Scheduler.h"

namespace {

// One frame of a busy scheduler: 1,000 per-frame updates and 1,000 interval timers.
void BM_SchedulerFrame(benchmark::State& state)
{
    constexpr int kUpdates = 1000;
    constexpr int kTimers = 1000;
    auto* scheduler = new kite::Scheduler();
    std::vector<char> targets(kUpdates + kTimers);
    float sink = 0.0f;

    for (int i = 0; i < kUpdates; ++i)
        scheduler->schedulePerFrame([&sink](float dt) { sink += dt; }, &targets[i], (i % 7) - 3, false);
    for (int i = 0; i < kTimers; ++i) {
        // Intervals spread so that some timers fire in most frames.
        scheduler->schedule([&sink](float dt) { sink += dt; }, &targets[kUpdates + i], 0.016f * (1 + i % 10),
                            kite::SCHEDULER_REPEAT_FOREVER, 0.0f, false, "timer");
    }

    for (auto _ : state) {
        scheduler->update(0.016f);
        benchmark::DoNotOptimize(sink);
    }
    // One iteration is one frame: the time column is the cost per frame.
    state.SetLabel("per frame");
    scheduler->release();
}
BENCHMARK(BM_SchedulerFrame);

} // namespace
