#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bench/CeilingQuads.h"
#include "platform/linux/egl/GLSurface.h"
#include "platform/linux/PngWriter.h"
#include "support/GlTestFixture.h"

using namespace kite;
using kite::test::GlTestFixture;
using kite::test::rgbaNear;

namespace {

// Fills rectangles of normalised device coordinates with one colour at one depth.
class SolidQuad
{
public:
    SolidQuad()
    {
        const char* vertexSource = "attribute vec2 a_position;\n"
                                   "uniform float u_z;\n"
                                   "void main() { gl_Position = vec4(a_position, u_z, 1.0); }\n";
        const char* fragmentSource = "precision mediump float;\n"
                                     "uniform vec4 u_color;\n"
                                     "void main() { gl_FragColor = u_color; }\n";
        program = glCreateProgram();
        GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        zLocation = glGetUniformLocation(program, "u_z");
        colorLocation = glGetUniformLocation(program, "u_color");
    }
    ~SolidQuad()
    {
        glUseProgram(0);
        glDeleteProgram(program);
    }

    void draw(float x0, float y0, float x1, float y1, float z, float r, float g, float b)
    {
        const GLfloat corners[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        glUseProgram(program);
        glUniform1f(zLocation, z);
        glUniform4f(colorLocation, r, g, b, 1);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    }

private:
    static GLuint compile(GLenum kind, const char* source)
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_TRUE(compiled);
        return shader;
    }

    GLuint program = 0;
    GLint zLocation = -1;
    GLint colorLocation = -1;
};

::testing::AssertionResult pixelIs(GLSurface& surface, int x, int y, const unsigned char (&expected)[4])
{
    unsigned char actual[4] = {};
    if (!surface.readPixels(x, y, 1, 1, actual))
        return ::testing::AssertionFailure() << surface.getLastError();
    auto result = rgbaNear(actual, expected, 0);
    if (!result)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): " << result.message();
    return result;
}

const unsigned char kRed[4] = {255, 0, 0, 255};
const unsigned char kGreen[4] = {0, 255, 0, 255};
const unsigned char kBlue[4] = {0, 0, 255, 255};
const unsigned char kBlack[4] = {0, 0, 0, 255};

// Checks the surface's buffers: 8 bits per colour channel, and depth and stencil that really take part.
void expectColourDepthAndStencilWork(GLSurface& surface)
{
    const int w = surface.getWidth();
    const int h = surface.getHeight();
    GLint bits[6] = {};
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(names[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_GE(bits[4], 24);
    EXPECT_EQ(bits[5], 8);

    SolidQuad quad;
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);

    // Stencil 1 on the left half only; a green quad drawn where the stencil is 1.
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, w / 2, h);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    quad.draw(-1, -1, 1, 1, 0, 0, 1, 0);
    glDisable(GL_STENCIL_TEST);
    glClearStencil(0);
    EXPECT_TRUE(pixelIs(surface, 0, 0, kGreen));
    EXPECT_TRUE(pixelIs(surface, w / 2 - 1, h - 1, kGreen));
    EXPECT_TRUE(pixelIs(surface, w / 2, 0, kBlack));
    EXPECT_TRUE(pixelIs(surface, w - 1, h - 1, kBlack));

    // Red near, green farther behind it (hidden), blue nearest over the right half.
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    quad.draw(-1, -1, 1, 1, 0.0f, 1, 0, 0);
    quad.draw(-1, -1, 1, 1, 0.5f, 0, 1, 0);
    quad.draw(0, -1, 1, 1, -0.5f, 0, 0, 1);
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(pixelIs(surface, 0, 0, kRed));
    EXPECT_TRUE(pixelIs(surface, w / 2 - 1, h - 1, kRed));
    EXPECT_TRUE(pixelIs(surface, w / 2, 0, kBlue));
    EXPECT_TRUE(pixelIs(surface, w - 1, h - 1, kBlue));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

void clearTo(float r, float g, float b, float a)
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Reads a PNG file as RGBA, top row first.
bool readPng(const std::string& path, int& width, int& height, bool& hasAlpha, std::vector<unsigned char>& rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string makeTempDir()
{
    std::string pattern = ::testing::TempDir() + "kite-glsurface-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

} // namespace

class GlSurfaceTest : public GlTestFixture
{
};

TEST_F(GlSurfaceTest, ClearColourReadsBackEverywhere)
{
    struct Case
    {
        float r, g, b, a;
        int expected[4];
    };
    const Case cases[] = {
        {1, 0, 0, 1, {255, 0, 0, 255}},
        {0, 1, 0, 1, {0, 255, 0, 255}},
        {0, 0, 1, 0, {0, 0, 255, 0}},
        {0.2f, 0.4f, 0.6f, 0.8f, {51, 102, 153, 204}},
    };
    for (const Case& c : cases) {
        clearTo(c.r, c.g, c.b, c.a);
        const std::vector<unsigned char> frame = surface().readFrameTopDown();
        ASSERT_EQ(frame.size(), size_t(width()) * height() * 4) << surface().getLastError();
        const unsigned char expected[4] = {(unsigned char)c.expected[0], (unsigned char)c.expected[1],
                                           (unsigned char)c.expected[2], (unsigned char)c.expected[3]};
        int wrong = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            wrong += rgbaNear(&frame[i], expected, 1) ? 0 : 1;
        EXPECT_EQ(wrong, 0) << "colour " << c.r << " " << c.g << " " << c.b << " " << c.a;
        expectPixelNear(0, 0, c.expected[0], c.expected[1], c.expected[2], c.expected[3], 1);
        expectPixelNear(width() - 1, height() - 1, c.expected[0], c.expected[1], c.expected[2], c.expected[3], 1);
    }
}

TEST_F(GlSurfaceTest, ScissoredClearTouchesOnlyTheRectangleBottomUp)
{
    clearTo(0, 0, 1, 1);
    const int sx = 4, sy = 8, sw = 10, sh = 6;
    glEnable(GL_SCISSOR_TEST);
    glScissor(sx, sy, sw, sh);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // GL's row 0 is the bottom: the rectangle's corners and the pixels just outside them.
    expectPixelNear(sx, sy, 255, 0, 0, 255);
    expectPixelNear(sx + sw - 1, sy + sh - 1, 255, 0, 0, 255);
    expectPixelNear(sx - 1, sy, 0, 0, 255, 255);
    expectPixelNear(sx, sy - 1, 0, 0, 255, 255);
    expectPixelNear(sx + sw, sy + sh - 1, 0, 0, 255, 255);
    expectPixelNear(sx + sw - 1, sy + sh, 0, 0, 255, 255);

    // The bottom-up read of the whole frame has the rectangle at the same rows.
    const std::vector<unsigned char> bottomUp = readPixels(0, 0, width(), height());
    ASSERT_FALSE(bottomUp.empty()) << surface().getLastError();
    // The top-down frame has it mirrored: its top row is GL's row height-1.
    const std::vector<unsigned char> topDown = surface().readFrameTopDown();
    ASSERT_EQ(topDown.size(), bottomUp.size());
    int mismatches = 0;
    for (int row = 0; row < height(); ++row) {
        for (int x = 0; x < width(); ++x) {
            const int glRow = height() - 1 - row;
            const bool inside = x >= sx && x < sx + sw && glRow >= sy && glRow < sy + sh;
            const unsigned char* expected = inside ? kRed : kBlue;
            const size_t top = (size_t(row) * width() + x) * 4;
            const size_t bottom = (size_t(glRow) * width() + x) * 4;
            if (!rgbaNear(&topDown[top], expected, 0) || !rgbaNear(&bottomUp[bottom], expected, 0))
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(GlSurfaceTest, ReadPixelsRejectsRectanglesOutsideTheFrame)
{
    clearTo(1, 1, 1, 1);
    struct Case
    {
        int x, y, w, h;
    };
    const Case cases[] = {
        {-1, 0, 1, 1},      {0, -1, 1, 1},      {width() - 1, 0, 2, 1}, {0, height() - 1, 1, 2},
        {0, 0, 0, 1},       {0, 0, 1, 0},       {0, 0, -4, 4},          {0, 0, width() + 1, 1},
        {1, 0, INT_MAX, 1}, {0, 1, 1, INT_MAX}, {INT_MAX, 0, 1, 1},     {0, INT_MIN, 1, 1},
    };
    std::vector<unsigned char> buffer(16, 0xAB);
    for (const Case& c : cases) {
        EXPECT_FALSE(surface().readPixels(c.x, c.y, c.w, c.h, buffer.data()))
            << c.x << " " << c.y << " " << c.w << " " << c.h;
        EXPECT_FALSE(surface().getLastError().empty());
    }
    EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0xAB)) << "a rejected read wrote pixels";
    EXPECT_FALSE(surface().readPixels(0, 0, 1, 1, nullptr));
    // The whole frame is inside.
    EXPECT_FALSE(readPixels(0, 0, width(), height()).empty());
}

TEST_F(GlSurfaceTest, ReadPixelsReadsTheFrameAndKeepsTheCallersFramebuffer)
{
    clearTo(0, 1, 0, 1);

    // An offscreen target of the caller's, bound and cleared to another colour.
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 8, 8);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    expectPixelNear(3, 3, 0, 255, 0, 255);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), framebuffer);

    glBindFramebuffer(GL_FRAMEBUFFER, surface().getFramebuffer());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(GlSurfaceTest, ColourDepthAndStencilBuffersWork)
{
    expectColourDepthAndStencilWork(surface());
}

TEST_F(GlSurfaceTest, FrameSavedAsPngReadsBackTopDown)
{
    clearTo(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height() - 4, 4, 4); // GL's top-left corner
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::vector<unsigned char> frame = surface().readFrameTopDown();
    ASSERT_FALSE(frame.empty()) << surface().getLastError();
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/frame.png";
    std::string error;
    ASSERT_TRUE(PngWriter::write(path, frame.data(), width(), height(), true, &error)) << error;

    int w = 0, h = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> decoded;
    ASSERT_TRUE(readPng(path, w, h, hasAlpha, decoded));
    EXPECT_EQ(w, width());
    EXPECT_EQ(h, height());
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(decoded, frame);
    // The red square is the image's top-left corner, as on screen.
    EXPECT_TRUE(rgbaNear(&decoded[0], kRed, 0));
    EXPECT_TRUE(rgbaNear(&decoded[(size_t(h - 1) * w) * 4], kBlue, 0));

    std::remove(path.c_str());
    rmdir(dir.c_str());
}

// Suites that make surfaces of their own.

TEST(GlSurfaceCreateTest, ImpossibleSizesFailCleanlyAndTheObjectStaysUsable)
{
    const std::pair<int, int> sizes[] = {{0, 64},      {64, 0},      {-5, 10},           {100000, 100000},
                                         {1 << 30, 1}, {1, 1 << 30}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    GLSurface surface;
    for (auto [w, h] : sizes) {
        EXPECT_FALSE(surface.create(w, h, true)) << w << "x" << h;
        EXPECT_FALSE(surface.getLastError().empty()) << w << "x" << h;
        EXPECT_FALSE(surface.isCreated());
        EXPECT_EQ(surface.getWidth(), 0);
        EXPECT_EQ(surface.getHeight(), 0);
        EXPECT_FALSE(surface.makeCurrent());
        EXPECT_TRUE(surface.readFrameTopDown().empty());
        surface.swapBuffers();
    }

    ASSERT_TRUE(surface.create(16, 8, true)) << surface.getLastError();
    EXPECT_EQ(surface.getWidth(), 16);
    EXPECT_EQ(surface.getHeight(), 8);
    clearTo(0, 1, 0, 1);
    EXPECT_TRUE(pixelIs(surface, 15, 7, kGreen));
}

// Wider than Mesa's pbuffers may be, so such a frame is a frame buffer object there.
TEST(GlSurfaceCreateTest, WideHeadlessSurfaceHasAllBuffers)
{
    GLSurface surface;
    ASSERT_TRUE(surface.create(6000, 4, true)) << surface.getLastError();
    EXPECT_EQ(surface.getWidth(), 6000);
    EXPECT_EQ(surface.getHeight(), 4);
    expectColourDepthAndStencilWork(surface);
    clearTo(1, 0, 0, 1);
    const std::vector<unsigned char> frame = surface.readFrameTopDown();
    ASSERT_EQ(frame.size(), size_t(6000) * 4 * 4);
    EXPECT_TRUE(rgbaNear(&frame[frame.size() - 4], kRed, 0));
}

TEST(GlSurfaceCreateTest, HeadlessResizeKeepsAWorkingFrame)
{
    GLSurface surface;
    ASSERT_TRUE(surface.create(32, 32, true)) << surface.getLastError();
    const std::pair<int, int> sizes[] = {{48, 40}, {6000, 2}, {16, 16}, {5000, 3}, {7000, 2}};
    for (auto [w, h] : sizes) {
        ASSERT_TRUE(surface.resize(w, h)) << w << "x" << h << ": " << surface.getLastError();
        EXPECT_EQ(surface.getWidth(), w);
        EXPECT_EQ(surface.getHeight(), h);
        clearTo(0, 0, 1, 1);
        EXPECT_TRUE(pixelIs(surface, w - 1, h - 1, kBlue)) << w << "x" << h;
        EXPECT_FALSE(surface.readPixels(w, 0, 1, 1, std::vector<unsigned char>(4).data()));
    }

    // A size that cannot be had leaves the last frame as it was.
    clearTo(0, 1, 0, 1);
    EXPECT_FALSE(surface.resize(100000, 100000));
    EXPECT_FALSE(surface.getLastError().empty());
    EXPECT_FALSE(surface.resize(0, 10));
    EXPECT_EQ(surface.getWidth(), 7000);
    EXPECT_EQ(surface.getHeight(), 2);
    EXPECT_TRUE(pixelIs(surface, 6999, 1, kGreen));
}

TEST(GlSurfaceCreateTest, DestroyingOneSurfaceLeavesAnotherWorking)
{
    for (int wideFirst = 0; wideFirst < 2; ++wideFirst) {
        // Either kind of frame, destroyed while the other surface is current and while it is not.
        GLSurface kept;
        ASSERT_TRUE(kept.create(wideFirst ? 6000 : 20, 10, true)) << kept.getLastError();
        {
            GLSurface other;
            ASSERT_TRUE(other.create(wideFirst ? 12 : 6000, 10, true)) << other.getLastError();
            ASSERT_TRUE(kept.makeCurrent());
            clearTo(1, 0, 0, 1);
            ASSERT_TRUE(other.makeCurrent());
        }
        // The context that was current stays current and its display stays initialised.
        EXPECT_TRUE(pixelIs(kept, 3, 3, kRed)) << wideFirst;
        {
            GLSurface other;
            ASSERT_TRUE(other.create(wideFirst ? 12 : 6000, 10, true)) << other.getLastError();
            ASSERT_TRUE(kept.makeCurrent());
        }
        // Drawn without making it current again.
        clearTo(0, 0, 1, 1);
        EXPECT_TRUE(pixelIs(kept, 3, 3, kBlue)) << wideFirst;
    }
}

namespace {

// The software rasteriser allocates and frees megabytes every frame; drawing and presenting the same frame
// again must not fault that memory in from the system again (it cost 15 ms of a 10,000-quad frame, more in
// a window).
void expectRepeatedFramesFaultNothingIn(GLSurface& surface)
{
    bench::CeilingQuads quads;
    ASSERT_TRUE(quads.init());
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            quads.draw(false, 0);
            surface.swapBuffers();
            glFinish();
        }
    };
    frames(3);
    rusage before = {};
    rusage after = {};
    getrusage(RUSAGE_SELF, &before);
    constexpr int kFrames = 5;
    frames(kFrames);
    getrusage(RUSAGE_SELF, &after);
    const long faults = after.ru_minflt - before.ru_minflt;
    EXPECT_LT(faults, kFrames * 100L) << faults << " page faults in " << kFrames << " frames";
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif

} // namespace

TEST(GlSurfaceCreateTest, RepeatedFramesDoNotFaultTheirMemoryInAgain)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps freed memory in quarantine and takes fresh pages";
    GLSurface surface;
    ASSERT_TRUE(surface.create(bench::kSceneWidth, bench::kSceneHeight, true)) << surface.getLastError();
    expectRepeatedFramesFaultNothingIn(surface);
    surface.destroy();
}

TEST(GlWindowSurfaceTest, RepeatedPresentedFramesDoNotFaultTheirMemoryInAgain)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps freed memory in quarantine and takes fresh pages";
    GLSurface surface;
    if (!surface.create(bench::kSceneWidth, bench::kSceneHeight, false))
        GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
    expectRepeatedFramesFaultNothingIn(surface);
    surface.destroy();
}

// A window's frames each have a colour texture of their own and one depth and stencil buffer between
// them (only the frame being drawn uses it), which works in every frame, also after a resize.
TEST(GlWindowSurfaceTest, FramesShareOneDepthAndStencilBufferThatWorksInEach)
{
    GLSurface surface;
    if (!surface.create(64, 48, false))
        GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
    if (surface.getFramebuffer() == 0)
        GTEST_SKIP() << "this window is drawn directly";
    const auto attached = [](GLenum attachment) {
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return static_cast<GLuint>(name);
    };
    for (int size : {64, 80}) {
        SCOPED_TRACE(size);
        if (size != 64 && !surface.resize(size, size * 3 / 4))
            break;
        std::set<GLuint> colours;
        std::set<GLuint> depths;
        std::set<GLuint> stencils;
        for (int i = 0; i < 6; ++i) {
            colours.insert(attached(GL_COLOR_ATTACHMENT0));
            depths.insert(attached(GL_DEPTH_ATTACHMENT));
            stencils.insert(attached(GL_STENCIL_ATTACHMENT));
            glViewport(0, 0, surface.getWidth(), surface.getHeight());
            expectColourDepthAndStencilWork(surface);
            surface.swapBuffers();
            ASSERT_TRUE(surface.makeCurrent());
        }
        // Which free frame comes next depends on the present thread; at least two take turns.
        EXPECT_GE(colours.size(), 2u);
        EXPECT_EQ(depths.size(), 1u);
        EXPECT_EQ(stencils.size(), 1u);
        EXPECT_EQ(depths.count(0), 0u);
    }
    ASSERT_TRUE(surface.finishPresent()) << surface.getLastError();
}

TEST(GlWindowSurfaceTest, WindowDrawsReadsBackAndSwaps)
{
    GLSurface surface;
    if (!surface.create(64, 48, false))
        GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
    EXPECT_FALSE(surface.isHeadless());
    EXPECT_NE(surface.nativeWindow(), nullptr);
    EXPECT_EQ(surface.getWidth(), 64);
    EXPECT_EQ(surface.getHeight(), 48);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), surface.getFramebuffer());
    // A software rasteriser's window draws into frame buffer objects that a present thread shows.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && strstr(renderer, "llvmpipe")) {
        EXPECT_NE(surface.getFramebuffer(), 0u) << "the present thread did not start";
    }
    expectColourDepthAndStencilWork(surface);
    clearTo(0, 1, 0, 1);
    EXPECT_TRUE(pixelIs(surface, 63, 47, kGreen));
    surface.swapBuffers();
    EXPECT_TRUE(surface.makeCurrent());

    // Not every video driver can resize the surface; a refusal must leave the old one working.
    if (surface.resize(80, 60)) {
        EXPECT_EQ(surface.getWidth(), 80);
        EXPECT_EQ(surface.getHeight(), 60);
        surface.swapBuffers();
        glViewport(0, 0, 80, 60);
        clearTo(0, 0, 1, 1);
        EXPECT_TRUE(pixelIs(surface, 79, 59, kBlue));
    } else {
        EXPECT_FALSE(surface.getLastError().empty());
        EXPECT_EQ(surface.getWidth(), 64);
        EXPECT_EQ(surface.getHeight(), 48);
        clearTo(0, 0, 1, 1);
        EXPECT_TRUE(pixelIs(surface, 63, 47, kBlue));
    }
}

namespace {

// Frames that differ and take the rasteriser a while: 48 overlapping full-frame quads under a last one
// whose colour and width tell the frame apart, so a frame shown before GL finished it, or another frame's
// pixels, do not match.
struct PresentedFrames
{
    GLSurface& surface;
    SolidQuad quad;
    std::vector<std::vector<unsigned char>> drawn;

    // Draws frame `drawn.size()`, keeps what the engine reads back of it and ends it.
    void drawAndSwap()
    {
        draw(static_cast<int>(drawn.size()));
        drawn.push_back(surface.readFrameTopDown());
        ASSERT_FALSE(drawn.back().empty()) << surface.getLastError();
        surface.swapBuffers();
    }

    // Draws frame n.
    void draw(int n)
    {
        glViewport(0, 0, surface.getWidth(), surface.getHeight());
        glDisable(GL_BLEND);
        clearTo(0.1f * (n % 7), 0.2f, 0.9f - 0.1f * (n % 5), 1);
        for (int i = 0; i < 48; ++i)
            quad.draw(-1, -1, 1, 1, 0, (i % 3) / 2.0f, (i % 5) / 4.0f, 1.0f - (i % 2));
        const float right = -1.0f + 0.25f * static_cast<float>(1 + n % 7);
        quad.draw(-1, -1, right, 1, 0, n % 2 ? 1.0f : 0.0f, 0.5f, n % 3 ? 0.0f : 1.0f);
    }

    // The frame the window shows: one of those drawn from `lowest` on; its index, or -1 for `before` (what
    // the window showed before they were drawn; anything when `before` is empty).
    int shownFrame(int lowest, const std::vector<unsigned char>* before = nullptr)
    {
        const std::vector<unsigned char> shown = surface.readPresentedTopDown();
        EXPECT_FALSE(shown.empty()) << surface.getLastError();
        for (int i = static_cast<int>(drawn.size()) - 1; i >= lowest && i >= 0; --i) {
            if (drawn[i] == shown)
                return i;
        }
        if (before && (before->empty() || *before == shown))
            return -1;
        std::string near;
        if (!drawn.empty() && drawn.back().size() == shown.size()) {
            for (size_t p = 0; p < shown.size(); p += 4) {
                if (std::memcmp(&shown[p], &drawn.back()[p], 4) != 0) {
                    near = " (pixel " + std::to_string(p / 4) +
                           " differs from the last frame's: " + std::to_string(shown[p]) + "," +
                           std::to_string(shown[p + 1]) + "," + std::to_string(shown[p + 2]) + "," +
                           std::to_string(shown[p + 3]) + " vs " + std::to_string(drawn.back()[p]) + "," +
                           std::to_string(drawn.back()[p + 1]) + "," + std::to_string(drawn.back()[p + 2]) + "," +
                           std::to_string(drawn.back()[p + 3]) + ")";
                    break;
                }
            }
        }
        ADD_FAILURE() << "the window shows none of frames " << lowest << ".." << drawn.size() - 1 << near << " "
                      << shown.size() << " bytes";
        return -2;
    }
};

} // namespace

TEST(GlWindowPresentTest, EveryFrameReachesTheWindowWholeAndInOrder)
{
    GLSurface surface;
    if (!surface.create(320, 200, false))
        GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
    PresentedFrames frames{surface, {}, {}};

    const auto run = [&](int count, bool knownStart) {
        const std::vector<unsigned char> before =
            knownStart ? surface.readPresentedTopDown() : std::vector<unsigned char>();
        const int first = static_cast<int>(frames.drawn.size());
        int shown = -1;
        for (int i = 0; i < count; ++i) {
            frames.drawAndSwap();
            // Never a frame not finished, never one older than the window showed before.
            shown = frames.shownFrame(std::max(shown, first), shown < 0 ? &before : nullptr);
        }
        // The last frame ended is on the window once the present is finished.
        ASSERT_TRUE(surface.finishPresent()) << surface.getLastError();
        EXPECT_EQ(frames.shownFrame(0), static_cast<int>(frames.drawn.size()) - 1);
    };
    run(6, true);

    // A resize (where the video driver allows it); until a frame of the new size is presented, the window's
    // contents are the window system's.
    const int before = surface.getWidth();
    const bool resized = surface.resize(256, 160);
    if (resized) {
        EXPECT_EQ(surface.getWidth(), 256);
        EXPECT_EQ(surface.getHeight(), 160);
        frames.drawn.clear();
    } else {
        EXPECT_EQ(surface.getWidth(), before);
    }
    run(5, !resized);

    // Frames ended back to back, read only at the end: the last one shows.
    for (int i = 0; i < 7; ++i)
        frames.drawAndSwap();
    ASSERT_TRUE(surface.finishPresent()) << surface.getLastError();
    EXPECT_EQ(frames.shownFrame(0), static_cast<int>(frames.drawn.size()) - 1);
}

// Frames in bursts come from a caller that runs ahead of the window. Once a frame is ended, the one
// before it is complete and handed to the window, so what the window shows next is at most one frame
// behind. The frames are drawn twice: read back the first time (which waits for GL) to know them, ended
// unread the second, as a game loop does.
TEST(GlWindowPresentTest, TheCallerIsAtMostOneFrameAheadOfTheWindow)
{
    GLSurface surface;
    if (!surface.create(640, 400, false))
        GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
    constexpr int kCount = 12;
    PresentedFrames frames{surface, {}, {}};
    for (int i = 0; i < kCount; ++i)
        frames.drawAndSwap();
    glViewport(0, 0, surface.getWidth(), surface.getHeight());
    clearTo(0, 0, 0, 1);
    surface.swapBuffers();
    ASSERT_TRUE(surface.finishPresent()) << surface.getLastError();
    const std::vector<unsigned char> black = surface.readPresentedTopDown();

    for (int n = 0; n < kCount; ++n) {
        frames.draw(n);
        surface.swapBuffers();
        EXPECT_GE(frames.shownFrame(std::max(n - 1, 0), n == 0 ? &black : nullptr), n - 1)
            << "after ending frame " << n;
    }
    ASSERT_TRUE(surface.finishPresent()) << surface.getLastError();
}

TEST(GlWindowPresentTest, ShutdownWithFramesInFlightIsClean)
{
    for (int inFlight : {1, 2, 5}) {
        GLSurface surface;
        if (!surface.create(320, 200, false))
            GTEST_SKIP() << "no window with a GL context here: " << surface.getLastError();
        {
            PresentedFrames frames{surface, {}, {}};
            for (int i = 0; i < inFlight; ++i)
                frames.drawAndSwap();
        }
        // Joins the present thread with the last frames still on their way; a second destroy is harmless.
        surface.destroy();
        EXPECT_FALSE(surface.isCreated());
        surface.destroy();
        surface.swapBuffers();
        EXPECT_TRUE(surface.finishPresent());
        EXPECT_TRUE(surface.readPresentedTopDown().empty());
    }
    // A window made again after all that works as the first one did.
    GLSurface again;
    ASSERT_TRUE(again.create(64, 48, false)) << again.getLastError();
    clearTo(0, 1, 0, 1);
    EXPECT_TRUE(pixelIs(again, 63, 47, kGreen));
    again.swapBuffers();
    ASSERT_TRUE(again.finishPresent()) << again.getLastError();
    const std::vector<unsigned char> shown = again.readPresentedTopDown();
    ASSERT_EQ(shown.size(), size_t(64) * 48 * 4);
    EXPECT_TRUE(rgbaNear(&shown[0], kGreen, 0));
}
