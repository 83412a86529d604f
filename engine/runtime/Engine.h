#pragma once

#include <functional>

namespace kite {

class Director;
class GLView;

// The engine's start: the director, drawing into view from now on.
Director* startEngine(GLView* view);

// The engine's one teardown, shared by the executable, the benchmarks and the test fixtures. Drains
// the autorelease pool, ends the director and runs its last loop (which purges it, the caches it
// owns and the view), drains the pool again, stops the display link, drops the script engine (after
// the director, so nodes that die with it still find the engine to forget them) and forgets the GL
// state cache, so a later start in another context begins from nothing known. Does what is left to
// do when parts are already gone. beforeScriptEngineGoes, when given, runs once the director is
// gone: the last moment the script engine's state can be read.
void shutdownEngine(const std::function<void()>& beforeScriptEngineGoes = nullptr);

} // namespace kite
