#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "CeilingQuads.h"
#include "FrameTimes.h"
#include "platform/linux/GLSurface.h"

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
        int step = 0;
        auto frame = [&] {
            quads.draw(moved, static_cast<float>(++step % 10));
            // A window presents (and waits as its swap does); headless, the frame is done when GL is.
            if (windowed)
                surface.swapBuffers();
            else
                glFinish();
        };
        // Untimed: the driver builds its shader variants on first use.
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
