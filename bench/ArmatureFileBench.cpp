// Loading armature files, synchronously, in each form: milliseconds per load and the peak memory a
// load adds (peak_MB: the process's peak resident size during the load above its size before it).
// The files are written at build time by tools/make_armature_fixtures.py --bench: bench_60 has 60
// bones and 20 movements; bench_10mb has the same bones and about 10 MB of JSON. (The XML form of
// 60 bones has a benchmark of its own, with the asynchronous loads, in ArmatureFilesBench.cpp.)
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/DataReaderHelper.h"

namespace {

// A field of /proc/self/status in kB, or -1.
long statusKb(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Starts a new peak: freed heap goes back to the system and the kernel forgets the old high mark.
void resetPeak()
{
    malloc_trim(0);
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

void loadArmature(benchmark::State& state, const char* file)
{
    const std::string path = std::string(KITE_BENCH_ARMATURES) + "/" + file;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        studio::ArmatureDataManager::destroyInstance();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        resetPeak();
        const long before = statusKb("VmRSS");
        state.ResumeTiming();

        studio::DataReaderHelper::getInstance()->addDataFromFile(path);

        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
        if (!studio::ArmatureDataManager::getInstance()->getArmatureData("bench"))
            state.SkipWithError("the armature did not load");
        state.ResumeTiming();
    }
    studio::ArmatureDataManager::destroyInstance();
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}

} // namespace

BENCHMARK_CAPTURE(loadArmature, Json60Bones20Movements, "bench_60.ExportJson")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadArmature, Binary60Bones20Movements, "bench_60.csb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadArmature, Xml10MB, "bench_10mb.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadArmature, Json10MB, "bench_10mb.ExportJson")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadArmature, Binary10MB, "bench_10mb.csb")->Unit(benchmark::kMillisecond);
