/*
 * Starts the engine on an offscreen view and times its frames for a benchmark. The director from
 * startHeadlessDirector goes to measureFramesAndShutDown, which also ends the engine, so each
 * measurement needs a new start.
 */
#include "HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>

#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "platform/linux/sdl/GLViewImpl.h"

kite::Director* startHeadlessDirector(benchmark::State& state)
{
    kite::GLViewImpl* view = kite::GLViewImpl::createHeadless("bench", 960, 640);
    if (!view) {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    return kite::startEngine(view);
}

void measureFramesAndShutDown(benchmark::State& state, kite::Director* director)
{
    using Clock = std::chrono::steady_clock;
    kite::Renderer* renderer = director->getRenderer();
    double frameMs = 0;
    int64_t frames = 0;
    int64_t drawCalls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        director->mainLoop();
        // Waits until the GL commands have completed; without it the clock could stop while
        // drawing is still under way.
        glFinish();
        frameMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        drawCalls = renderer->getDrawnBatches();
        ++frames;
    }
    // A skipped run has no frames to divide by.
    if (frames > 0) {
        state.counters["ms_per_frame"] = frameMs / static_cast<double>(frames);
        state.counters["draw_calls"] = static_cast<double>(drawCalls);
    }
    kite::shutdownEngine();
}
