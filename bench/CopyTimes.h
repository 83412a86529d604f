#pragma once

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

// Times of one large copy per iteration, each also the iteration's manual time. The first copy
// into memory the process never used costs far more than later ones, so it is reported apart.
class CopyTimes
{
public:
    void add(benchmark::State& state, double seconds)
    {
        state.SetIterationTime(seconds);
        _seconds.push_back(seconds);
    }

    // The first copy, the median of the others and the longest, in milliseconds.
    void report(benchmark::State& state) const
    {
        if (_seconds.empty())
            return;
        state.counters["first_ms"] = _seconds.front() * 1e3;
        state.counters["max_ms"] = *std::max_element(_seconds.begin(), _seconds.end()) * 1e3;
        std::vector<double> rest(_seconds.begin() + 1, _seconds.end());
        if (rest.empty())
            return;
        std::sort(rest.begin(), rest.end());
        state.counters["later_p50_ms"] = rest[rest.size() / 2] * 1e3;
    }

private:
    std::vector<double> _seconds;
};
