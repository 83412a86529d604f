/*
 * Gives renderer tests a GL surface, a small host and a renderer, and takes them down again after
 * each test. SetUp gets the host from makeHost(), sets its projection through loadProjection() and
 * keeps its renderer; a test calls initRenderer() when it needs the GL buffers, and TearDown ends
 * with releaseHost(). Those three virtual steps share ownHost, so a fixture that supplies another
 * host has to replace them together. The host registers itself as the global one when built and
 * takes that back in its destructor.
 */
#include "support/RenderTestFixture.h"

#include <GLES2/gl2.h>

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "math/Size.h"
#include "math/Mat4.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderHost.h"
#include "renderer/Renderer.h"
#include "support/GlCallRecorder.h"

namespace kite::test {

// What a director without a view and without a scene gives the renderer: identity matrix stacks,
// no frames yet, a 60 Hz interval, scale 1, a zero window that culls, no lights.
class TestRenderHost : public RenderHost
{
public:
    TestRenderHost() : _renderer(new Renderer()), _scheduler(new Scheduler())
    {
        resetMatrixStack();
        // Registered last, when the matrix stacks already hold identity.
        setRenderHost(this);
    }

    ~TestRenderHost()
    {
        // In the order the director's purge keeps: cached objects, the caches, then the renderer.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        GLProgramStateCache::destroyInstance();
        delete _renderer;
        _scheduler->release();
        // The programs and the renderer are gone by now, so bindings the state cache remembers may
        // name dead objects; forgetting them keeps a later bind from being skipped.
        GL::invalidateStateCache();
        setRenderHost(nullptr);
    }

    // The enum's value is the index, so it has to stay below the three matrices held here.
    void setMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix) { _matrices[static_cast<int>(type)] = matrix; }

    void pause() override {}
    void resume() override {}
    void end() override {}
    void mainLoop() override {}
    GLView* getOpenGLView() override { return nullptr; }
    Scheduler* getScheduler() const override { return _scheduler; }
    void dispatchEvent(Event*) override {}
    Vec2 convertToGL(const Vec2& point) override { return point; }
    void onDesignResolutionChanged(const Size&) override {}

    Renderer* getRenderer() const override { return _renderer; }
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const override { return _matrices[static_cast<int>(type)]; }
    void resetMatrixStack() override
    {
        for (Mat4& matrix : _matrices)
            matrix = Mat4::IDENTITY;
    }
    unsigned int getTotalFrames() const override { return 0; }
    double getAnimationInterval() const override { return 1.0 / 60; }
    float getContentScaleFactor() const override { return 1.f; }
    const Size& getWinSize() const override { return _winSize; }
    bool getDepthInVisitingView(const Mat4&, float&) const override { return false; }
    bool getCullingWinSize(Size& winSize) const override
    {
        winSize = _winSize;
        return true;
    }
    void gatherLights(std::vector<LightSource>& lights) const override { lights.clear(); }

private:
    Renderer* _renderer;
    Scheduler* _scheduler;
    Mat4 _matrices[3];
    Size _winSize;
};

RenderTestFixture::RenderTestFixture() = default;
RenderTestFixture::~RenderTestFixture() = default;

void RenderTestFixture::SetUp()
{
    GlTestFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone; without this check the
    // GL calls below would run on a failed setup.
    if (HasFatalFailure())
        return;
    // The fixture's reset of GL state went around the cache.
    GL::invalidateStateCache();
    host = makeHost();
    Configuration::getInstance()->gatherGPUInfo();
    Mat4 projection;
    // One unit per pixel: on a surface 240 wide, x = 0 maps to -1, 120 to 0 and 240 to 1 in clip
    // space.
    Mat4::createOrthographicOffCenter(0, static_cast<float>(width()), 0, static_cast<float>(height()), -1024, 1024,
                                      &projection);
    loadProjection(projection);
    renderer = host->getRenderer();
}

void RenderTestFixture::TearDown()
{
    // Read before the cleanup, so that an error found here comes from the test and not from the
    // deletes below.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error is left behind";
    for (unsigned int texture : textures)
        GL::deleteTexture(texture);
    textures.clear();
    GlCallRecorder::showAllProcAddresses();
    // The textures went first, while the host still stood; the two pointers cleared next would
    // otherwise dangle.
    releaseHost();
    host = nullptr;
    renderer = nullptr;
}

RenderHost* RenderTestFixture::makeHost()
{
    ownHost = std::make_unique<TestRenderHost>();
    return ownHost.get();
}

void RenderTestFixture::loadProjection(const Mat4& projection)
{
    // Goes to ownHost and not to host, so it needs the host that the base makeHost() made.
    ownHost->setMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
}

void RenderTestFixture::releaseHost()
{
    ownHost.reset();
}

void RenderTestFixture::initRenderer(const char* extensions)
{
    // The facts are replaced before initGLView(), so the renderer sets itself up under the given
    // extensions; null keeps those gathered in SetUp.
    if (extensions)
        Configuration::getInstance()->setGPUFacts("test", "test", "OpenGL ES 2.0", extensions, 2048, 8, 0);
    renderer->initGLView();
}

unsigned int RenderTestFixture::makeTexture(const Color4B& color)
{
    const unsigned char pixels[16] = {color.r, color.g, color.b, color.a, color.r, color.g, color.b, color.a,
                                      color.r, color.g, color.b, color.a, color.r, color.g, color.b, color.a};
    return makeTexture(pixels, 2, 2);
}

unsigned int RenderTestFixture::makeTexture(const unsigned char* rgba, int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound through the cache, which then knows what the raw calls below work on.
    GL::bindTexture2D(texture);
    // GL's default minifying filter wants mipmaps, and with level 0 alone the texture would count
    // as incomplete. Clamping also lets ES 2.0 take sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    textures.push_back(texture);
    return texture;
}

V3F_C4B_T2F_Quad RenderTestFixture::makeQuad(float x, float y, float w, float h, const Color4B& color)
{
    V3F_C4B_T2F_Quad quad;
    // Positions grow upwards while v grows downwards, so the first row of texels shows at the top:
    // for y = 10 and h = 20 the top edge at 30 gets v = 0.
    quad.tl.vertices = Vec3(x, y + h, 0);
    quad.bl.vertices = Vec3(x, y, 0);
    quad.tr.vertices = Vec3(x + w, y + h, 0);
    quad.br.vertices = Vec3(x + w, y, 0);
    quad.tl.texCoords = Tex2F(0, 0);
    quad.bl.texCoords = Tex2F(0, 1);
    quad.tr.texCoords = Tex2F(1, 0);
    quad.br.texCoords = Tex2F(1, 1);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    return quad;
}

GLProgramState* RenderTestFixture::sharedState(const char* programKey)
{
    return GLProgramState::getOrCreateWithGLProgramName(programKey);
}

} // namespace kite::test
