#include "HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include "runtime/Director.h"
#include "platform/linux/GLViewImpl.h"

kite::Director* startHeadlessDirector(benchmark::State& state)
{
    kite::GLViewImpl* view = kite::GLViewImpl::createHeadless("bench", 960, 640);
    if (!view) {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    kite::Director* director = kite::Director::getInstance();
    director->setOpenGLView(view);
    return director;
}
