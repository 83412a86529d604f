#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "2d/ActionComposite.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

namespace {

// The action step alone: one manager steps the action wrap() makes of a move and a turn on each of
// the nodes, frame after frame; one after the other, or side by side.
void stepActions(benchmark::State& state, const std::function<kite::Action*(kite::FiniteTimeAction*)>& wrap,
                 bool sideBySide = false)
{
    const int nodes = static_cast<int>(state.range(0));
    auto* manager = new kite::ActionManager();
    std::vector<kite::Node*> targets;
    targets.reserve(static_cast<size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        kite::Node* node = kite::Node::create();
        node->retain();
        targets.push_back(node);
        kite::FiniteTimeAction* move = kite::MoveBy::create(1.0f, kite::Vec2(10.0f, 0.0f));
        kite::FiniteTimeAction* turn = kite::RotateBy::create(1.0f, 90.0f);
        kite::FiniteTimeAction* pair =
            sideBySide ? static_cast<kite::FiniteTimeAction*>(kite::Spawn::create(move, turn, nullptr))
                       : kite::Sequence::create(move, turn, nullptr);
        manager->addAction(wrap(pair), node, false);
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

// 10,000 nodes, each turning and moving forever.
void BM_ActionStepRepeatForeverSequence(benchmark::State& state)
{
    stepActions(state, [](kite::FiniteTimeAction* sequence) {
        return kite::RepeatForever::create(static_cast<kite::ActionInterval*>(sequence));
    });
}
BENCHMARK(BM_ActionStepRepeatForeverSequence)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with a count: a repeat driven by its progress, which outlasts any measurement.
void BM_ActionStepRepeatSequence(benchmark::State& state)
{
    stepActions(state, [](kite::FiniteTimeAction* sequence) { return kite::Repeat::create(sequence, 1000000); });
}
BENCHMARK(BM_ActionStepRepeatSequence)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A move and a turn side by side, without end.
void BM_ActionStepRepeatForeverSpawn(benchmark::State& state)
{
    stepActions(
        state,
        [](kite::FiniteTimeAction* spawn) {
            return kite::RepeatForever::create(static_cast<kite::ActionInterval*>(spawn));
        },
        true);
}
BENCHMARK(BM_ActionStepRepeatForeverSpawn)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
