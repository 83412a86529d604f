#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "runtime/Director.h"

// The armature file loader: an armature of 60 bones and 20 movements (tools/make_armature_fixtures.py --bench)
// loaded at once (time, and the growth of resident memory while it loads), and ten loads of it on
// the loader thread counted in frames of a 60 Hz loop.

namespace {

const std::string kArmatureXml = std::string(KITE_BENCH_ARMATURES) + "/bench_60.xml";

long residentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The growth of the resident high-water mark while one load runs, measured in a child process so
// that the benchmark's own earlier peaks do not hide it.
double peakLoadKb(const std::string& path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Free heap goes back first, so the growth is the load's own.
        malloc_trim(0);
        const long before = residentKb();
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long grown = usage.ru_maxrss - before;
        ssize_t ignored = write(pipeEnds[1], &grown, sizeof grown);
        (void)ignored;
        _exit(0);
    }
    close(pipeEnds[1]);
    long grown = -1;
    if (child < 0 || read(pipeEnds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown))
        grown = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return static_cast<double>(grown);
}

class ProgressCounter : public kite::Ref
{
public:
    void onProgress(float progress) { done = progress >= 1.0f; }
    bool done = false;
};

} // namespace

void BM_ArmatureLoadXml60Bones(benchmark::State& state)
{
    kite::AutoreleasePool pool("bench");
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    for (auto _ : state) {
        manager->addArmatureFileInfo(kArmatureXml);
        state.PauseTiming();
        if (!manager->getAnimationData("bench") || manager->getAnimationData("bench")->getMovementCount() != 20)
            state.SkipWithError("the armature did not load");
        manager->removeArmatureFileInfo(kArmatureXml);
        state.ResumeTiming();
    }
    state.counters["peak_kb"] = peakLoadKb(kArmatureXml);
    studio::ArmatureDataManager::destroyInstance();
}
BENCHMARK(BM_ArmatureLoadXml60Bones)->Unit(benchmark::kMillisecond);

void BM_ArmatureTenAsyncLoadsFrames(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    // Ten spellings of one file: the loader keys files by the path as given.
    std::vector<std::string> paths;
    const std::string folder = std::string(KITE_BENCH_ARMATURES) + "/";
    for (int i = 0; i < 10; ++i) {
        std::string path = folder;
        for (int j = 0; j < i; ++j)
            path += "./";
        paths.push_back(path + "bench_60.xml");
    }
    ProgressCounter counter;
    long long frames = 0;
    for (auto _ : state) {
        counter.done = false;
        for (const std::string& path : paths)
            manager->addArmatureFileInfoAsync(
                path, &counter,
                static_cast<studio::ArmatureDataManager::ProgressSelector>(&ProgressCounter::onProgress));
        // Frames at 60 a second, as a game would run them while it loads.
        auto next = std::chrono::steady_clock::now();
        while (!counter.done) {
            director->mainLoop();
            ++frames;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        state.PauseTiming();
        for (const std::string& path : paths)
            manager->removeArmatureFileInfo(path);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    studio::ArmatureDataManager::destroyInstance();
}
BENCHMARK(BM_ArmatureTenAsyncLoadsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
