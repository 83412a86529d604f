#include <benchmark/benchmark.h>

#include <vector>

#include "2d/ActionComposite.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

namespace {

// The action step alone: 10,000 nodes, each turning and moving forever, stepped by one manager.
void BM_ActionStepRepeatForeverSequence(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    auto* manager = new kite::ActionManager();
    std::vector<kite::Node*> targets;
    targets.reserve(static_cast<size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        kite::Node* node = kite::Node::create();
        node->retain();
        targets.push_back(node);
        auto* sequence = kite::Sequence::create(kite::MoveBy::create(1.0f, kite::Vec2(10.0f, 0.0f)),
                                                kite::RotateBy::create(1.0f, 90.0f), nullptr);
        manager->addAction(kite::RepeatForever::create(sequence), node, false);
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(0.0f);

    for (auto _ : state)
        manager->update(1.0f / 60.0f);

    // Items are node-frames: the time per item is the cost per node per frame.
    state.SetItemsProcessed(state.iterations() * nodes);
    manager->release();
    for (kite::Node* node : targets)
        node->release();
}
BENCHMARK(BM_ActionStepRepeatForeverSequence)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
