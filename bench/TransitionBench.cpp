#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TransitionPageTurn.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/GlCallRecorder.h"

namespace {

// A scene with a full-window colour and a few sprites, so the page shows a picture.
kite::Scene* pictureScene(const kite::Color4B& colour)
{
    kite::Scene* scene = kite::Scene::create();
    scene->addChild(kite::LayerColor::create(colour));
    for (int i = 0; i < 8; ++i) {
        kite::Sprite* sprite = kite::Sprite::create();
        sprite->setTextureRect(kite::Rect(0, 0, 60, 60));
        sprite->setPosition(60.f + 110.f * static_cast<float>(i), 320.f);
        scene->addChild(sprite);
    }
    return scene;
}

// Frames of a 0.5 s page turn (forwards) on the headless 960 x 640 view, the clock moving 1/60 s a
// frame, a new turn started (untimed) whenever one ends. A frame is the director's whole loop plus
// glFinish, so the GPU's share (the software rasteriser here) is in it. Counters: ms per frame;
// gl_ms, the wall time inside GL calls and the final glFinish (what the driver and rasteriser
// take); outside_gl_ms, the rest (page-turn vertices, the scene visits, the renderer's queue);
// and frames per second.
void BM_TransitionPageTurnFrameHeadless(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    long long micros = 1000000;
    director->setTimeSource([&micros](kite::Director::TimeValue& now) {
        now.seconds = micros / 1000000;
        now.microseconds = micros % 1000000;
        return true;
    });
    kite::Scene* current = pictureScene(kite::Color4B(200, 40, 40, 255));
    director->runWithScene(current);
    director->mainLoop();
    bool red = true;
    auto startTurn = [&]() {
        red = !red;
        current = pictureScene(red ? kite::Color4B(200, 40, 40, 255) : kite::Color4B(40, 40, 200, 255));
        director->replaceScene(kite::TransitionPageTurn::create(0.5f, current, false));
    };
    startTurn();

    using Clock = std::chrono::steady_clock;
    kite::test::GlCallRecorder glCalls(false, true);
    double frameNs = 0;
    double glNs = 0;
    long long frames = 0;
    for (auto _ : state) {
        if (director->getRunningScene() == current) {
            state.PauseTiming();
            startTurn();
            state.ResumeTiming();
        }
        const double glBefore = glCalls.secondsInGl();
        const auto t0 = Clock::now();
        micros += 16667;
        director->mainLoop();
        const auto t1 = Clock::now();
        glFinish();
        const auto t2 = Clock::now();
        frameNs += std::chrono::duration<double, std::nano>(t2 - t0).count();
        glNs += (glCalls.secondsInGl() - glBefore) * 1e9 + std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++frames;
    }
    if (frames > 0) {
        const double perFrameMs = frameNs / static_cast<double>(frames) / 1e6;
        const double glMs = glNs / static_cast<double>(frames) / 1e6;
        state.counters["frame_ms"] = perFrameMs;
        state.counters["gl_ms"] = glMs;
        state.counters["outside_gl_ms"] = perFrameMs - glMs;
        state.counters["fps"] = 1000.0 / perFrameMs;
    }
    kite::shutdownEngine();
}
BENCHMARK(BM_TransitionPageTurnFrameHeadless)->Unit(benchmark::kMillisecond);

} // namespace
