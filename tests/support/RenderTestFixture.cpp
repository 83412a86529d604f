#include "support/RenderTestFixture.h"

#include <GLES2/gl2.h>

#include "base/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/Log.h"
#include "math/Mat4.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "support/GlCallRecorder.h"

namespace kite::test {

void RenderTestFixture::SetUp()
{
    GlTestFixture::SetUp();
    if (HasFatalFailure())
        return;
    // The fixture's reset of GL state went around the cache.
    GL::invalidateStateCache();
    director = Director::getInstance();
    Configuration::getInstance()->gatherGPUInfo();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, static_cast<float>(width()), 0, static_cast<float>(height()), -1024, 1024,
                                      &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    renderer = director->getRenderer();
}

void RenderTestFixture::TearDown()
{
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error is left behind";
    for (unsigned int texture : textures)
        GL::deleteTexture(texture);
    textures.clear();
    GlCallRecorder::showAllProcAddresses();
    // Purging resets the GL caches and deletes the renderer's buffers in this context.
    shutdownEngine();
}

void RenderTestFixture::initRenderer(const char* extensions)
{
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
    GL::bindTexture2D(texture);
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
