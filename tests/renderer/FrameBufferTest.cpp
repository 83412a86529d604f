/*
 * Exercises FrameBuffer and checks the results against GL's own state, read back with
 * glGetIntegerv, pixel reads and the completeness status. The tests note a binding or set a clear
 * value first, run the call and then ask GL whether it still holds. The fixture keeps one texture
 * name: makeTexture fills it and TearDown deletes it, so a second call in one test would lose the
 * first name.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <vector>

#include "base/Types.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GLStateCache.h"
#include "support/GlTestFixture.h"

using namespace kite;

namespace {

GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class GlFrameBufferTest : public test::GlTestFixture
{
protected:
    void TearDown() override
    {
        // GL ignores the name 0, so a test that made no texture passes through here without an
        // error.
        glDeleteTextures(1, &texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // An empty RGBA texture of 8 x 8 pixels.
    GLuint makeTexture()
    {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The raw glBindTexture calls go round the state cache, which must forget what it recorded
        // or it could skip a later bind as already done.
        GL::invalidateStateCache();
        return texture;
    }

    GLuint texture = 0;
};

TEST_F(GlFrameBufferTest, DrawsIntoItsTextureAndGivesTheBindingBack)
{
    // The starting binding is read and not taken to be 0, as the screen may itself be a frame
    // buffer with a name.
    const GLint screen = glInteger(GL_FRAMEBUFFER_BINDING);
    FrameBuffer frameBuffer;
    frameBuffer.attachColorTexture(makeTexture());
    EXPECT_NE(frameBuffer.getName(), 0u);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), screen) << "attaching leaves the binding";
    EXPECT_EQ(frameBuffer.checkStatus(), FrameBuffer::COMPLETE);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), screen) << "checking leaves the binding";

    frameBuffer.bind();
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), frameBuffer.getName());
    FrameBuffer::clearBound(FrameBuffer::CLEAR_COLOR, Color4F(1, 0, 0, 1), 1, 0);
    std::vector<unsigned char> pixels(8 * 8 * 4);
    FrameBuffer::readBoundPixels(0, 0, 8, 8, pixels.data());
    const unsigned char red[4] = {255, 0, 0, 255};
    // The first pixel and the last, at byte 256 - 4 = 252, are opposite corners, so a clear that
    // covered only part of the texture would show.
    EXPECT_TRUE(test::rgbaNear(&pixels[0], red, 0));
    EXPECT_TRUE(test::rgbaNear(&pixels[pixels.size() - 4], red, 0));
    frameBuffer.restore();

    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), screen);
    EXPECT_TRUE(pixelNear(0, 0, 0, 0, 0, 0)) << "the screen is not cleared";
    // Attached again, a frame buffer shows what the texture holds.
    FrameBuffer other;
    other.attachColorTexture(texture);
    other.bind();
    FrameBuffer::readBoundPixels(3, 3, 1, 1, pixels.data());
    EXPECT_TRUE(test::rgbaNear(pixels.data(), red, 0));
    other.restore();
}

TEST_F(GlFrameBufferTest, DepthAttachmentsByFormat)
{
    // The last row is a valid renderbuffer format that cannot serve as a depth attachment. That
    // makes the frame buffer incomplete without raising a GL error, so the check in TearDown still
    // holds.
    struct Case
    {
        const char* name;
        uint32_t format;
        bool complete;
        int depthBits;
        int stencilBits;
    } cases[] = {
        {"depth and stencil", FrameBuffer::DEPTH24_STENCIL8, true, 24, 8},
        {"depth only", FrameBuffer::DEPTH_COMPONENT16, true, 16, 0},
        {"none", 0, true, 0, 0},
        {"a colour format", GL_RGB565, false, 0, 0},
    };
    makeTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLint screen = glInteger(GL_FRAMEBUFFER_BINDING);
        const GLint renderBuffer = glInteger(GL_RENDERBUFFER_BINDING);
        FrameBuffer frameBuffer;
        frameBuffer.attachColorTexture(texture);
        if (c.format)
            frameBuffer.attachDepthStencil(c.format, 8, 8);
        EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), screen);
        EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), renderBuffer);
        EXPECT_EQ(frameBuffer.checkStatus() == FrameBuffer::COMPLETE, c.complete);
        // The zeros in the incomplete row are never compared.
        if (!c.complete)
            continue;
        frameBuffer.bind();
        EXPECT_EQ(glInteger(GL_DEPTH_BITS), c.depthBits);
        EXPECT_EQ(GL::getStencilBits(), c.stencilBits);
        frameBuffer.restore();
    }
}

TEST_F(GlFrameBufferTest, ClearingLeavesGlsClearValuesAsTheyWere)
{
    // These differ from the values passed to clearBound (green against blue, 0.5 against 0.25, 3
    // against 7), so a value that is not put back shows up.
    glClearColor(0, 1, 0, 1);
    glClearDepthf(0.5f);
    glClearStencil(3);
    FrameBuffer::clearBound(FrameBuffer::CLEAR_COLOR | FrameBuffer::CLEAR_DEPTH | FrameBuffer::CLEAR_STENCIL,
                            Color4F(0, 0, 1, 1), 0.25f, 7);
    expectPixelNear(5, 5, 0, 0, 255, 255);
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_FLOAT_EQ(colour[1], 1);
    EXPECT_FLOAT_EQ(colour[2], 0);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_EQ(glInteger(GL_STENCIL_CLEAR_VALUE), 3);

    // The pixel was blue before, so green shows both that this clear ran and that the clear colour
    // set at the top is in force.
    FrameBuffer::clearBound(FrameBuffer::CLEAR_COLOR);
    EXPECT_TRUE(pixelNear(5, 5, 0, 255, 0, 255)) << "cleared with GL's own colour";
}

} // namespace
