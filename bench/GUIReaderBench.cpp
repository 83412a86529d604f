#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <string>

#include <malloc.h>
#include <sys/resource.h>

#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "ui/Widget.h"

// The layout reader on a generated layout of 1,000 widgets (tools/make_layout_bench.py): JSON and
// the binary container at version 1.6.0.0, and the same tree in the old (pre-250) JSON form. Each
// iteration builds the whole tree; counters: heap held by one loaded tree and the process's peak
// resident size.

namespace {

const std::string kFolder = std::string(KITE_BENCH_LAYOUT_FOLDER) + "/";

void loadLayout(benchmark::State& state, const char* name, bool binary)
{
    if (!startHeadlessDirector(state))
        return;
    const std::string path = kFolder + name;
    auto* reader = studio::GUIReader::getInstance();
    double heldMB = 0;
    for (auto _ : state) {
        kite::AutoreleasePool pool("layout");
        const size_t before = mallinfo2().uordblks;
        kite::ui::Widget* root =
            binary ? reader->widgetFromBinaryFile(path.c_str()) : reader->widgetFromJsonFile(path.c_str());
        state.PauseTiming();
        if (!root)
            state.SkipWithError("the layout did not load");
        heldMB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        // The tree goes outside the timed part.
        pool.clear();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["held_MB"] = heldMB;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    studio::GUIReader::destroyInstance();
    kite::shutdownEngine();
}

void BM_LayoutJson1000(benchmark::State& state)
{
    loadLayout(state, "bench_layout.json", false);
}
BENCHMARK(BM_LayoutJson1000)->Unit(benchmark::kMillisecond);

void BM_LayoutContainer1000(benchmark::State& state)
{
    loadLayout(state, "bench_layout.csb", true);
}
BENCHMARK(BM_LayoutContainer1000)->Unit(benchmark::kMillisecond);

void BM_LayoutOldJson1000(benchmark::State& state)
{
    loadLayout(state, "bench_layout_old.json", false);
}
BENCHMARK(BM_LayoutOldJson1000)->Unit(benchmark::kMillisecond);

} // namespace
