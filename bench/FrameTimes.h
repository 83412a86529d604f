#pragma once

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

// Whole-frame times of a benchmark run, turned into frames per second and the spread of the frames.
class FrameTimes
{
public:
    void add(double seconds) { _seconds.push_back(seconds); }

    // fps from the mean frame, and the 5th percentile, median, 95th percentile and worst frame in milliseconds.
    void report(benchmark::State& state)
    {
        if (_seconds.empty())
            return;
        double total = 0;
        for (double s : _seconds)
            total += s;
        std::vector<double> sorted = _seconds;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double q) {
            return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
        };
        state.counters["fps"] = static_cast<double>(sorted.size()) / total;
        state.counters["frame_p05_ms"] = at(0.05) * 1e3;
        state.counters["frame_p50_ms"] = at(0.5) * 1e3;
        state.counters["frame_p95_ms"] = at(0.95) * 1e3;
        state.counters["frame_max_ms"] = sorted.back() * 1e3;
    }

private:
    std::vector<double> _seconds;
};
