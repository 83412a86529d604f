#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "CeilingQuads.h"
#include "FrameTimes.h"
#include "platform/linux/egl/GLSurface.h"

// The ceiling for the sprite scene (CeilingQuads.h): the engine's sprite frame drawn straight through GL ES,
// nothing of the engine running but its surface. range(0): 0 draws the uploaded quads again, 1 moves every
// quad on the CPU and uploads them all each frame. range(1): 0 headless, 1 in a window (needs a display: run
// under xvfb-run with SDL_VIDEODRIVER=x11).

namespace {

using namespace kite::bench;

void BM_CeilingQuads(benchmark::State& state)
{
    const bool moved = state.range(0) != 0;
    const bool windowed = state.range(1) != 0;
    state.SetLabel(std::string(windowed ? "window" : "headless") + (moved ? ", moved and uploaded" : ", static"));
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run with SDL_VIDEODRIVER=x11)");
        return;
    }
    kite::GLSurface surface;
    if (!surface.create(kSceneWidth, kSceneHeight, !windowed)) {
        state.SkipWithError(surface.getLastError().c_str());
        return;
    }
    {
        CeilingQuads quads;
        if (!quads.init()) {
            state.SkipWithError("the ceiling's program does not build");
            return;
        }
        // The engine's sprite frame moves its sprites right by one place a frame and back every tenth.
        // A frame's parts: submit_ms hands the quads to GL, raster_ms waits for the rasteriser to finish
        // them, present_ms (window) puts the finished frame on the screen, which a window's swap waits for
        // as well: a window presents what is finished, headless the frame is done when GL is.
        using Clock = std::chrono::steady_clock;
        const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
        double submit = 0;
        double raster = 0;
        double present = 0;
        int step = 0;
        auto frame = [&] {
            const auto t0 = Clock::now();
            quads.draw(moved, static_cast<float>(++step % 10));
            submit += since(t0);
            const auto t1 = Clock::now();
            glFinish();
            raster += since(t1);
            if (windowed) {
                const auto t2 = Clock::now();
                surface.swapBuffers();
                present += since(t2);
            }
        };
        // Untimed: the driver builds its shader variants on first use.
        frame();
        frame();
        submit = raster = present = 0;
        FrameTimes times;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            frame();
            times.add(since(t0));
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["submit_ms"] = submit / frames * 1e3;
        state.counters["raster_ms"] = raster / frames * 1e3;
        if (windowed)
            state.counters["present_ms"] = present / frames * 1e3;
        times.report(state);
        state.SetItemsProcessed(state.iterations() * kSceneSprites);
    }
    surface.destroy();
}
BENCHMARK(BM_CeilingQuads)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"moved", "window"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
