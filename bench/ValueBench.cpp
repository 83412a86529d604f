/*
 * Times deep use of the variant type by copying a map of 1,000 mixed entries, built once outside
 * the loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "base/Value.h"

namespace {

// A property-list-like map: text keys with a mix of scalar and string values.
kite::Value makeMap(int entries)
{
    kite::ValueMap map;
    map.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        std::string key = "key_" + std::to_string(i);
        // The remainder picks the type, giving equal shares of integers, doubles, booleans and
        // strings when the count divides by four.
        switch (i % 4) {
        case 0:
            map.emplace(key, kite::Value(i));
            break;
        case 1:
            map.emplace(key, kite::Value(i * 0.5));
            break;
        case 2:
            // Both truth values occur: 2 gives false, 6 gives true.
            map.emplace(key, kite::Value(i % 3 == 0));
            break;
        default:
            map.emplace(key, kite::Value("value text " + std::to_string(i)));
            break;
        }
    }
    return kite::Value(std::move(map));
}

void BM_CopyValueMap(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const kite::Value source = makeMap(entries);
    for (auto _ : state) {
        // The copy is destroyed at the end of each pass, so its destruction is timed too.
        kite::Value copy(source);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_CopyValueMap)->Arg(1000);

} // namespace
