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
