/*
 * Lends one headless GL surface, created on first request, to the drawing tests of the process and
 * compares the pixels they leave. SetUp fetches the surface, fits its size, makes it current and
 * resets GL state; the pixel helpers then read back through that same surface. Function-local
 * statics hold the surface, the creation error and the flag that creation was tried, and a global
 * test environment drops the surface after the tests. The helpers dereference the surface
 * unchecked, so they need a SetUp that got past its null assertion.
 */
#include "support/GlTestFixture.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

#include "platform/linux/egl/GLSurface.h"
#if KITE_TEST_GL_STATE_CACHE
#include "renderer/GLStateCache.h"
#endif

namespace kite::test {

namespace {

std::unique_ptr<GLSurface>& surfaceSlot()
{
    static std::unique_ptr<GLSurface> surface;
    return surface;
}

std::string& surfaceError()
{
    static std::string error;
    return error;
}

// Kept apart from the surface pointer so that a failed creation is not repeated: later tests get
// null at once, along with the error stored the first time.
bool& surfaceTried()
{
    static bool tried = false;
    return tried;
}

// Gives the context back before static destructors and the GL driver's own exit handlers run.
class SharedSurfaceEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { surfaceSlot().reset(); }
};

// Registered during static initialization, ahead of RUN_ALL_TESTS. GoogleTest takes ownership of
// the environment, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const sharedSurfaceEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedSurfaceEnvironment);

} // namespace

::testing::AssertionResult rgbaNear(const unsigned char* actual, const unsigned char* expected, int tolerance)
{
    for (int i = 0; i < 4; ++i) {
        // The tolerance is inclusive: 250 against 255 passes with 5 and fails with 4.
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                   << int(actual[3]) << "), expected (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                   << int(expected[2]) << ", " << int(expected[3]) << ") within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

GLSurface* GlTestFixture::sharedSurface()
{
    if (!surfaceTried()) {
        surfaceTried() = true;
        auto surface = std::make_unique<GLSurface>();
        if (surface->create(kDefaultWidth, kDefaultHeight, true))
            surfaceSlot() = std::move(surface);
        else
            surfaceError() = surface->getLastError();
    }
    return surfaceSlot().get();
}

const std::string& GlTestFixture::sharedSurfaceError()
{
    return surfaceError();
}

GlTestFixture::GlTestFixture(int width, int height) : frameWidth(width), frameHeight(height) {}

void GlTestFixture::SetUp()
{
    GLSurface* shared = sharedSurface();
    ASSERT_NE(shared, nullptr) << "no headless GL context: " << sharedSurfaceError();
    // The surface still has the size the previous suite gave it, so it is resized only when that
    // differs.
    if (shared->getWidth() != frameWidth || shared->getHeight() != frameHeight) {
        ASSERT_TRUE(shared->resize(frameWidth, frameHeight)) << shared->getLastError();
    }
    ASSERT_TRUE(shared->makeCurrent()) << shared->getLastError();

    // A test run in the same process before this one may have left any of this changed.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, frameWidth, frameHeight);
    // glClear obeys the scissor test and the write masks, so these resets must come before it, or
    // parts of an earlier frame could survive.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
#if KITE_TEST_GL_STATE_CACHE
    // All of that went around the GL state cache.
    GL::invalidateStateCache();
#endif
    // GL keeps an error until it is asked for, so one left by an earlier test also fails here.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

GLSurface& GlTestFixture::surface()
{
    return *sharedSurface();
}

::testing::AssertionResult GlTestFixture::pixelNear(int x, int y, int r, int g, int b, int a, int tolerance)
{
    unsigned char actual[4] = {0, 0, 0, 0};
    if (!surface().readPixels(x, y, 1, 1, actual))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") unreadable: " << surface().getLastError();
    // Expected channels must lie in 0 to 255, since the cast wraps: 256 would be compared as 0.
    const unsigned char expected[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                       static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
    ::testing::AssertionResult result = rgbaNear(actual, expected, tolerance);
    if (!result)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): " << result.message();
    return result;
}

void GlTestFixture::expectPixelNear(int x, int y, int r, int g, int b, int a, int tolerance)
{
    EXPECT_TRUE(pixelNear(x, y, r, g, b, a, tolerance));
}

std::vector<unsigned char> GlTestFixture::readPixels(int x, int y, int w, int h)
{
    // Widening first keeps the product out of int arithmetic; a 64 by 64 read takes 16384 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    if (!surface().readPixels(x, y, w, h, pixels.data()))
        return {};
    return pixels;
}

} // namespace kite::test
