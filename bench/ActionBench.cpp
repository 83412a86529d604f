#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "2d/ActionComposite.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Animate.h"
#include "2d/Animation.h"
#include "2d/AnimationFrame.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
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

// 10,000 sprites, each playing eight frames of 1/30 s forever: at 60 frames a second every other
// step shows a new frame. With announced (the argument 1) every frame carries user info and raises
// its event, which nothing listens to.
void BM_ActionStepAnimate(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    const bool announced = state.range(1) != 0;
    kite::Vector<kite::AnimationFrame*> frames;
    for (int i = 0; i < 8; ++i) {
        kite::SpriteFrame* image =
            kite::SpriteFrame::createWithTexture(nullptr, kite::Rect(0.0f, 0.0f, 8.0f + i, 8.0f));
        kite::ValueMap info;
        if (announced)
            info["frame"] = kite::Value(i);
        frames.pushBack(kite::AnimationFrame::create(image, 1.0f, info));
    }
    kite::Animation* animation = kite::Animation::create(frames, 1.0f / 30.0f, 1);
    auto* manager = new kite::ActionManager();
    std::vector<kite::Sprite*> targets;
    targets.reserve(static_cast<size_t>(sprites));
    for (int i = 0; i < sprites; ++i) {
        kite::Sprite* sprite = kite::Sprite::create();
        sprite->retain();
        targets.push_back(sprite);
        manager->addAction(kite::RepeatForever::create(kite::Animate::create(animation)), sprite, false);
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(0.0f);

    for (auto _ : state)
        manager->update(1.0f / 60.0f);

    state.SetItemsProcessed(state.iterations() * sprites);
    manager->release();
    for (kite::Sprite* sprite : targets)
        sprite->release();
}
BENCHMARK(BM_ActionStepAnimate)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

} // namespace
