/*
 * Times work on plain nodes without drawing: visiting a tree of about 10,000 nodes, at rest or
 * with a moving root, and adding children to a parent and removing them. The trees are built
 * before the timed loop and belong to no scene, so the helpers retain what must survive clearing
 * the autorelease pool. Each benchmark ends in tearDown, which releases the last node and shuts
 * the engine down.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

constexpr int kBranches = 100;
constexpr int kLeavesPerBranch = 99; // 1 + 100 + 9,900 = 10,001 nodes

// Returns the root with one reference that the caller gives back through tearDown.
kite::Node* makeTree()
{
    kite::Node* root = kite::Node::create();
    root->retain();
    for (int b = 0; b < kBranches; ++b) {
        kite::Node* branch = kite::Node::create();
        branch->setPosition(static_cast<float>(b), 1);
        // The local orders run -1, 0, 1, -1 and so on, so siblings are not added in sorted order
        // and the first visit has sorting to do. The leaves do the same with -2 to 2.
        root->addChild(branch, b % 3 - 1);
        for (int l = 0; l < kLeavesPerBranch; ++l) {
            kite::Node* leaf = kite::Node::create();
            leaf->setPosition(1, static_cast<float>(l));
            leaf->setRotation(static_cast<float>(l));
            branch->addChild(leaf, l % 5 - 2);
        }
    }
    // Drops the references left from creation; branches and leaves now live through their parents,
    // the root through its own retain.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void tearDown(kite::Node* root)
{
    root->release();
    kite::shutdownEngine();
}

// One visit of a 10,000-node tree in which nothing moved: no matrix is recomputed.
void BM_VisitStaticTree(benchmark::State& state)
{
    kite::Node* root = makeTree();
    kite::Renderer* renderer = kite::Director::getInstance()->getRenderer();
    root->visit(renderer, kite::Mat4::IDENTITY, 0); // sorts and computes once
    for (auto _ : state)
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
    // 1 + 100 * (1 + 99) gives 10,001 nodes per visit.
    state.SetItemsProcessed(state.iterations() * (1 + kBranches * (1 + kLeavesPerBranch)));
    state.SetLabel("items: nodes visited");
    tearDown(root);
}
BENCHMARK(BM_VisitStaticTree)->Unit(benchmark::kMicrosecond);

// The same tree with the root moving every frame: every node recomputes its model-view matrix.
void BM_VisitTreeWithMovingRoot(benchmark::State& state)
{
    kite::Node* root = makeTree();
    kite::Renderer* renderer = kite::Director::getInstance()->getRenderer();
    // Sorting the children is done here, so the loop measures only the effect of the move.
    root->visit(renderer, kite::Mat4::IDENTITY, 0);
    float x = 0;
    for (auto _ : state) {
        x += 1;
        // The position has to differ from the last frame's, or there would be nothing to
        // recompute.
        root->setPosition(x, 0);
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
    }
    state.SetItemsProcessed(state.iterations() * (1 + kBranches * (1 + kLeavesPerBranch)));
    state.SetLabel("items: nodes visited");
    tearDown(root);
}
BENCHMARK(BM_VisitTreeWithMovingRoot)->Unit(benchmark::kMicrosecond);

// A parent and count free nodes, all retained here.
kite::Node* makeParentAndChildren(int count, std::vector<kite::Node*>& children)
{
    kite::Node* parent = kite::Node::create();
    parent->retain();
    for (int i = 0; i < count; ++i) {
        kite::Node* child = kite::Node::create();
        // Removing a child drops the parent's reference. This one keeps the node alive so that the
        // next iteration can add it again.
        child->retain();
        children.push_back(child);
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    return parent;
}

void releaseParentAndChildren(kite::Node* parent, const std::vector<kite::Node*>& children)
{
    // Each iteration leaves the parent empty, so these are the last references to the children and
    // the parent goes separately.
    for (kite::Node* child : children)
        child->release();
    tearDown(parent);
}

// Adding 10,000 children to one parent and removing them again one by one, oldest first.
void BM_AddAndRemoveChildren(benchmark::State& state)
{
    constexpr int kChildren = 10000;
    std::vector<kite::Node*> children;
    kite::Node* parent = makeParentAndChildren(kChildren, children);

    for (auto _ : state) {
        // The local orders cycle through 0 to 6, so the children do not arrive in sorted order.
        for (int i = 0; i < kChildren; ++i)
            parent->addChild(children[i], i % 7);
        for (int i = 0; i < kChildren; ++i)
            parent->removeChild(children[i]);
    }
    // One item is a child's addition together with its removal, so 10,000 per iteration and not
    // 20,000.
    state.SetItemsProcessed(state.iterations() * kChildren);
    state.SetLabel("items: children added and removed");
    releaseParentAndChildren(parent, children);
}
BENCHMARK(BM_AddAndRemoveChildren)->Unit(benchmark::kMillisecond);

// Adding N children to one parent and taking them all out with one removeAllChildren.
void BM_AddAndRemoveAllChildren(benchmark::State& state)
{
    // The count comes from the Arg values at the registration below, one run for each.
    const auto count = static_cast<int>(state.range(0));
    std::vector<kite::Node*> children;
    kite::Node* parent = makeParentAndChildren(count, children);

    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            parent->addChild(children[i], i % 7);
        parent->removeAllChildren();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("items: children added and removed");
    releaseParentAndChildren(parent, children);
}
// Counts ten times apart show how the cost grows: a time per item that stays level means linear
// growth, one that rises with the count means worse.
BENCHMARK(BM_AddAndRemoveAllChildren)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
