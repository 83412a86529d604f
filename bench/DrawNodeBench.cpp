#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <vector>

#include "2d/ClippingNode.h"
#include "2d/DrawNode.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "math/Mat4.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void addSegments(kite::DrawNode* node, int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>((i * 37) % 940 + 10);
        const float y = static_cast<float>((i * 53) % 620 + 10);
        node->drawSegment(kite::Vec2(x, y), kite::Vec2(x + 12, y + 7), 2,
                          kite::Color4F(1, static_cast<float>(i % 7) / 7.0f, 0, 1));
    }
}

// A DrawNode of 10,000 segments (180,000 vertices) in a 960 x 640 headless frame. "rebuild" clears
// and appends every segment each frame, so the whole buffer is uploaded again; "static" draws the
// retained shapes only. Timed: appending (rebuild only), then visit and render with the GPU's work
// waited for, since uploading and rasterising are the cost here. Counters in milliseconds per frame,
// and nanoseconds per segment.
void drawNodeSegments(benchmark::State& state, bool rebuild)
{
    constexpr int kSegments = 10000;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    kite::DrawNode* node = kite::DrawNode::create();
    node->retain();
    addSegments(node, kSegments);

    double appendMs = 0, renderMs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (rebuild) {
            node->clear();
            addSegments(node, kSegments);
        }
        const auto t1 = Clock::now();
        node->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        const auto t2 = Clock::now();
        appendMs += msSince(t0, t1);
        renderMs += msSince(t1, t2);
        ++frames;
    }
    if (frames > 0) {
        state.counters["append_ms"] = appendMs / static_cast<double>(frames);
        state.counters["render_ms"] = renderMs / static_cast<double>(frames);
        state.counters["ns_per_segment"] = (appendMs + renderMs) * 1e6 / static_cast<double>(frames) / kSegments;
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    node->release();
    kite::shutdownEngine();
}

void BM_DrawNode10000SegmentsRebuilt(benchmark::State& state)
{
    drawNodeSegments(state, true);
}
BENCHMARK(BM_DrawNode10000SegmentsRebuilt)->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_DrawNode10000SegmentsStatic(benchmark::State& state)
{
    drawNodeSegments(state, false);
}
BENCHMARK(BM_DrawNode10000SegmentsStatic)->Unit(benchmark::kMillisecond);

// 100 sprites under one node, clipped by a stencil of a circle (argument 1) or not clipped (0), in a
// 960 x 640 headless frame. Timed: visit and render, with the GPU's work waited for (the clipping
// cost is mostly the full-screen stencil clear and the stencil drawing). Counters: visit and render
// milliseconds per frame and draw calls per frame.
void BM_ClippingNode100Children(benchmark::State& state)
{
    const bool clipped = state.range(0) != 0;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();

    std::vector<unsigned char> pixels(32 * 32 * 4, 200);
    auto* image = new kite::Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), 32, 32, 8, false);
    kite::Texture2D* texture = director->getTextureCache()->addImage(image, "bench-clip");
    image->release();

    kite::Node* parent = nullptr;
    if (clipped) {
        kite::DrawNode* stencil = kite::DrawNode::create();
        stencil->drawSolidCircle(kite::Vec2(480, 320), 250, 0, 64, kite::Color4F(1, 1, 1, 1));
        parent = kite::ClippingNode::create(stencil);
    } else {
        parent = kite::Node::create();
    }
    parent->retain();
    for (int i = 0; i < 100; ++i) {
        kite::Sprite* sprite = kite::Sprite::createWithTexture(texture);
        sprite->setPosition(static_cast<float>((i % 10) * 90 + 60), static_cast<float>((i / 10) * 60 + 40));
        parent->addChild(sprite);
    }

    double visitMs = 0, renderMs = 0;
    int64_t frames = 0, drawCalls = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        parent->visit(renderer, kite::Mat4::IDENTITY, 0);
        const auto t1 = Clock::now();
        renderer->clearDrawStats();
        renderer->render();
        glFinish();
        const auto t2 = Clock::now();
        drawCalls = renderer->getDrawnBatches();
        visitMs += msSince(t0, t1);
        renderMs += msSince(t1, t2);
        ++frames;
    }
    if (frames > 0) {
        state.counters["visit_ms"] = visitMs / static_cast<double>(frames);
        state.counters["render_ms"] = renderMs / static_cast<double>(frames);
        state.counters["draw_calls"] = static_cast<double>(drawCalls);
    }
    parent->release();
    kite::shutdownEngine();
}
BENCHMARK(BM_ClippingNode100Children)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
