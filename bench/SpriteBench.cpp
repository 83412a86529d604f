#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <time.h>

#include <chrono>
#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/Types.h"
#include "math/Mat4.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/GlCallRecorder.h"

namespace {

double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

kite::Texture2D* solidTexture(const char* key, unsigned char shade)
{
    std::vector<unsigned char> pixels(16 * 16 * 4, shade);
    auto* image = new kite::Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), 16, 16, 8, false);
    kite::Texture2D* texture = kite::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

// A headless 960 x 640 frame of N self-rendering sprites, every one moved each frame. The timed part is the
// CPU work of a frame: moving the sprites and visiting the tree (which queues one command per sprite), then
// the renderer turning the queue into batches and GL calls. The GPU's own work is waited for outside the
// timing. Counters: the two halves in milliseconds, draw calls per frame, the frames per second that the
// CPU time allows, and nanoseconds per sprite, all in wall time; update_ms is the moving alone. The machine may be
// shared, so the halves are also given in this thread's CPU time (cpu_*). Part of the render half is the GL driver's
// own work on this thread (with a software rasteriser: vertex processing, triangle setup and binning): gl_ms is the
// wall time spent inside GL calls during render, and engine_ns_per_sprite what is left for the engine.
void spriteFrame(benchmark::State& state, bool twoTextures)
{
    const int count = static_cast<int>(state.range(0));
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    kite::Texture2D* textures[2] = {solidTexture("bench-a", 200), solidTexture("bench-b", 100)};

    kite::Node* root = kite::Node::create();
    root->retain();
    std::vector<kite::Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        kite::Sprite* sprite = kite::Sprite::createWithTexture(textures[twoTextures ? i % 2 : 0]);
        sprite->setPosition(static_cast<float>(i % 900 + 30), static_cast<float>((i / 900) % 580 + 30));
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();

    // One untimed frame first: the driver builds its shader variants on first use.
    root->visit(renderer, kite::Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();

    using Clock = std::chrono::steady_clock;
    kite::test::GlCallRecorder glCalls(false, true);
    double updateVisitNs = 0;
    double renderNs = 0;
    double updateVisitCpuNs = 0;
    double renderCpuNs = 0;
    double glNs = 0;
    double drawNs = 0;
    double updateNs = 0;
    int64_t frames = 0;
    int64_t drawCalls = 0;
    float step = 0;
    for (auto _ : state) {
        step = step > 10 ? 0 : step + 1;
        const double c0 = threadCpuNs();
        const auto t0 = Clock::now();
        for (kite::Sprite* sprite : sprites) {
            const kite::Vec2& p = sprite->getPosition();
            sprite->setPosition(p.x + (step > 5 ? -1.0f : 1.0f), p.y);
        }
        const auto tMoved = Clock::now();
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
        const auto t1 = Clock::now();
        updateNs += std::chrono::duration<double, std::nano>(tMoved - t0).count();
        const double c1 = threadCpuNs();
        renderer->clearDrawStats();
        glCalls.clear();
        renderer->render();
        const double inGl = glCalls.secondsInGl();
        drawNs += glCalls.secondsIn("glDrawElements") * 1e9;
        const auto t2 = Clock::now();
        const double c2 = threadCpuNs();
        drawCalls = renderer->getDrawnBatches();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        updateVisitNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        renderNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        updateVisitCpuNs += c1 - c0;
        renderCpuNs += c2 - c1;
        glNs += inGl * 1e9;
        ++frames;
    }
    if (frames > 0) {
        const auto perFrame = [frames](double ns) { return ns / static_cast<double>(frames); };
        const double perFrameNs = perFrame(updateVisitNs + renderNs);
        state.counters["update_visit_ms"] = perFrame(updateVisitNs) / 1e6;
        state.counters["render_ms"] = perFrame(renderNs) / 1e6;
        state.counters["cpu_update_visit_ms"] = perFrame(updateVisitCpuNs) / 1e6;
        state.counters["cpu_render_ms"] = perFrame(renderCpuNs) / 1e6;
        state.counters["update_ms"] = perFrame(updateNs) / 1e6;
        state.counters["gl_ms"] = perFrame(glNs) / 1e6;
        state.counters["gl_draw_ms"] = perFrame(drawNs) / 1e6;
        state.counters["draw_calls"] = static_cast<double>(drawCalls);
        state.counters["fps"] = 1e9 / perFrameNs;
        state.counters["ns_per_sprite"] = perFrameNs / count;
        state.counters["engine_ns_per_sprite"] = (perFrameNs - perFrame(glNs)) / count;
    }
    state.SetItemsProcessed(state.iterations() * count);

    root->release();
    kite::shutdownEngine();
}

void BM_SpritesOneTexture(benchmark::State& state)
{
    spriteFrame(state, false);
}
BENCHMARK(BM_SpritesOneTexture)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SpritesTwoTexturesAlternating(benchmark::State& state)
{
    spriteFrame(state, true);
}
BENCHMARK(BM_SpritesTwoTexturesAlternating)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
