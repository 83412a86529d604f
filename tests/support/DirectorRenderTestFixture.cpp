#include "support/DirectorRenderTestFixture.h"

#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace kite::test {

RenderHost* DirectorRenderTestFixture::makeHost()
{
    director = Director::getInstance();
    return director;
}

void DirectorRenderTestFixture::loadProjection(const Mat4& projection)
{
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
}

void DirectorRenderTestFixture::releaseHost()
{
    // Purging resets the GL caches and deletes the renderer's buffers in this context.
    shutdownEngine();
    director = nullptr;
}

} // namespace kite::test
