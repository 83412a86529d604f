#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "CeilingQuads.h"
#include "FrameTimes.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "math/Rect.h"
#include "platform/Image.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

// Whole director frames of the ceiling benchmark's scene (CeilingQuads.h): 10,000 sprites of one 32 x 32
// texture on 960 x 640, the same places, the same pixels. A frame is the director's main loop (update, visit,
// render, present) and, headless, the wait for GL to finish it, as the ceiling does. range(0): 1 moves every
// sprite before each frame; range(1): 1 in a window (run under xvfb-run with SDL_VIDEODRIVER=x11).

namespace {

using kite::bench::kSceneHeight;
using kite::bench::kSceneSide;
using kite::bench::kSceneSprites;
using kite::bench::kSceneWidth;

constexpr int kSprites = kSceneSprites;
constexpr long kPacedFrames = 180;

kite::Texture2D* benchTexture()
{
    const std::vector<unsigned char> pixels = kite::bench::sceneTexturePixels();
    auto* image = new kite::Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), kSceneSide, kSceneSide, 8, false);
    kite::Texture2D* texture = kite::Director::getInstance()->getTextureCache()->addImage(image, "engine-frame");
    image->release();
    return texture;
}

// The engine with the scene running, or null after telling the benchmark why it is skipped.
kite::Director* startScene(benchmark::State& state, bool windowed, std::vector<kite::Sprite*>& sprites)
{
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run with SDL_VIDEODRIVER=x11)");
        return nullptr;
    }
    kite::GLViewImpl* view =
        windowed ? kite::GLViewImpl::createWithRect("bench", kite::Rect(0, 0, kSceneWidth, kSceneHeight))
                 : kite::GLViewImpl::createHeadless("bench", kSceneWidth, kSceneHeight);
    if (!view) {
        state.SkipWithError(kite::GLViewImpl::getLastCreateError().c_str());
        return nullptr;
    }
    kite::Director* director = kite::startEngine(view);
    kite::Texture2D* texture = benchTexture();
    kite::Scene* scene = kite::Scene::create();
    sprites.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        kite::Sprite* sprite = kite::Sprite::createWithTexture(texture);
        sprite->setPosition(kite::bench::sceneSpritePosition(i));
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->runWithScene(scene);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    return director;
}

void BM_EngineFrame(benchmark::State& state)
{
    const bool moved = state.range(0) != 0;
    const bool windowed = state.range(1) != 0;
    state.SetLabel(std::string(windowed ? "window" : "headless") + (moved ? ", moved" : ", static"));
    std::vector<kite::Sprite*> sprites;
    kite::Director* director = startScene(state, windowed, sprites);
    if (!director)
        return;

    int step = 0;
    auto frame = [&] {
        if (moved) {
            const float dx = (++step % 10) == 0 ? -9.0f : 1.0f;
            for (kite::Sprite* sprite : sprites) {
                const kite::Vec2& p = sprite->getPosition();
                sprite->setPosition(p.x + dx, p.y);
            }
        }
        director->mainLoop();
        if (!windowed)
            glFinish();
    };
    // Untimed: the scene enters and the driver builds its shader variants.
    frame();
    frame();
    FrameTimes times;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frame();
        times.add(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    times.report(state);
    state.SetItemsProcessed(state.iterations() * kSprites);
    kite::shutdownEngine();
}
BENCHMARK(BM_EngineFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"moved", "window"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same scene paced by the display link as the client runs it (60 Hz slots, no wait for the GPU), with
// the sprites moved on every range(0)-th frame only: long frames among short ones. What counts is the time
// from one frame's start to the next as a player sees it; frame_p05_ms shows frames run back to back after
// a long one, frame_p95_ms and frame_max_ms the long ones. range(1): 1 in a window, as above.
void BM_EngineFramePaced(benchmark::State& state)
{
    const int moveEvery = static_cast<int>(state.range(0));
    const bool windowed = state.range(1) != 0;
    state.SetLabel(std::string(windowed ? "window" : "headless") + ", moved every " + std::to_string(moveEvery));
    std::vector<kite::Sprite*> sprites;
    if (!startScene(state, windowed, sprites))
        return;

    kite::DirectorCaller* caller = kite::DirectorCaller::getInstance();
    caller->setAnimationInterval(1.0 / 60);
    using Clock = std::chrono::steady_clock;
    FrameTimes times;
    int tick = 0;
    bool timing = false;
    Clock::time_point lastStart;
    caller->setTickHook([&] {
        const auto now = Clock::now();
        if (timing && tick > 0)
            times.add(std::chrono::duration<double>(now - lastStart).count());
        lastStart = now;
        if (++tick % moveEvery == 0) {
            const float dx = (tick / moveEvery) % 10 == 0 ? -9.0f : 1.0f;
            for (kite::Sprite* sprite : sprites) {
                const kite::Vec2& p = sprite->getPosition();
                sprite->setPosition(p.x + dx, p.y);
            }
        }
    });
    // Untimed: the scene enters and the driver builds its shader variants.
    caller->runLoop(3);
    timing = true;
    // One run of the loop for all the frames: the pacing carries from one frame to the next.
    for (auto _ : state)
        caller->runLoop(kPacedFrames);
    caller->setTickHook(nullptr);
    times.report(state);
    kite::shutdownEngine();
}
BENCHMARK(BM_EngineFramePaced)
    ->ArgsProduct({{3}, {0, 1}})
    ->ArgNames({"move_every", "window"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
