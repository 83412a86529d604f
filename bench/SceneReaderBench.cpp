#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "editor/SceneReader.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

// The scene reader on a generated scene of 500 game objects, each with a sprite and an attribute
// component (tools/make_scene_fixtures.py --bench), from JSON and from the container. Each
// iteration builds the whole tree; counters: heap held by one loaded scene and the process's peak
// resident size.

namespace {

const std::string kFolder = std::string(KITE_BENCH_SCENE_FOLDER) + "/";

void loadScene(benchmark::State& state, const char* name)
{
    if (!startHeadlessDirector(state))
        return;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    files->addSearchPath(KITE_BENCH_SCENE_RESOURCES, true);
    const std::string path = kFolder + name;
    auto* reader = studio::SceneReader::getInstance();
    double heldMB = 0;
    for (auto _ : state) {
        kite::AutoreleasePool pool("scene");
        const size_t before = mallinfo2().uordblks;
        kite::Node* root = reader->createNodeWithSceneFile(path);
        state.PauseTiming();
        if (!root || root->getChildrenCount() != 50)
            state.SkipWithError("the scene did not load");
        heldMB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        // The tree goes outside the timed part.
        pool.clear();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["held_MB"] = heldMB;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    studio::SceneReader::destroyInstance();
    files->setSearchPaths(saved);
    kite::shutdownEngine();
}

void BM_SceneJson500(benchmark::State& state)
{
    loadScene(state, "bench_scene_500.json");
}
BENCHMARK(BM_SceneJson500)->Unit(benchmark::kMillisecond);

void BM_SceneContainer500(benchmark::State& state)
{
    loadScene(state, "bench_scene_500.csb");
}
BENCHMARK(BM_SceneContainer500)->Unit(benchmark::kMillisecond);

} // namespace
