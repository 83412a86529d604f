#pragma once

namespace benchmark {
class State;
}

namespace kite {
class Director;
}

// The director on a new headless 960 x 640 view; null, with the benchmark marked skipped, when no
// GL context can be had.
kite::Director* startHeadlessDirector(benchmark::State& state);

// Times one director loop plus glFinish per iteration and reports the counters "ms_per_frame" and
// "draw_calls" (the renderer's draw calls in the last frame); then shuts the engine down.
void measureFramesAndShutDown(benchmark::State& state, kite::Director* director);
