/*
 * Times creating and autoreleasing 1,000 reference-counted objects and then draining the pool that
 * holds them.
 */
#include <benchmark/benchmark.h>

#include "base/AutoreleasePool.h"
#include "base/Ref.h"

namespace {

class Item : public kite::Ref
{
public:
    Item() = default;
};

void BM_AutoreleaseAndDrain(benchmark::State& state)
{
    auto* pool = kite::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            (new Item())->autorelease();
        // Drained every iteration, so batches do not pile up.
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AutoreleaseAndDrain);

} // namespace
