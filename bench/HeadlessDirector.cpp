#include "HeadlessDirector.h"

#include <benchmark/benchmark.h>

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
