/*
 * Wraps GL frame buffer calls so that callers keep their own bindings. The attach calls and
 * checkStatus make the frame buffer on demand, bind it, do their work and bind back what GL
 * reports was bound. For drawing, bind leaves the frame buffer current and keeps the earlier name
 * in _previous until restore. The static calls read or clear whatever is bound at that moment, so
 * they belong between bind and restore when this frame buffer is meant.
 */
#include "renderer/FrameBuffer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "base/Types.h"

namespace kite {

// The header has these numbers without including GL's headers; a mismatch stops the build here.
static_assert(FrameBuffer::DEPTH_COMPONENT16 == GL_DEPTH_COMPONENT16 &&
              FrameBuffer::DEPTH24_STENCIL8 == GL_DEPTH24_STENCIL8_OES);
static_assert(FrameBuffer::CLEAR_COLOR == GL_COLOR_BUFFER_BIT && FrameBuffer::CLEAR_DEPTH == GL_DEPTH_BUFFER_BIT &&
              FrameBuffer::CLEAR_STENCIL == GL_STENCIL_BUFFER_BIT);
static_assert(FrameBuffer::COMPLETE == GL_FRAMEBUFFER_COMPLETE);

namespace {

GLuint boundFrameBuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

} // namespace

FrameBuffer::~FrameBuffer()
{
    // Zero marks a name that was not made or was moved away, so a moved-from object deletes
    // nothing.
    if (_frameBuffer)
        glDeleteFramebuffers(1, &_frameBuffer);
    if (_depthStencil)
        glDeleteRenderbuffers(1, &_depthStencil);
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : _frameBuffer(other._frameBuffer), _depthStencil(other._depthStencil), _previous(other._previous)
{
    other._frameBuffer = 0;
    other._depthStencil = 0;
}

void FrameBuffer::create()
{
    if (!_frameBuffer)
        glGenFramebuffers(1, &_frameBuffer);
}

void FrameBuffer::attachColorTexture(uint32_t texture)
{
    create();
    const GLuint previous = boundFrameBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

void FrameBuffer::attachDepthStencil(uint32_t format, int width, int height)
{
    create();
    const GLuint previous = boundFrameBuffer();
    GLint previousRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);
    // A later call keeps the same render buffer and gives it new storage, whose contents start
    // undefined.
    if (!_depthStencil)
        glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    if (format == DEPTH24_STENCIL8)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

uint32_t FrameBuffer::checkStatus()
{
    create();
    const GLuint previous = boundFrameBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return status;
}

void FrameBuffer::bind()
{
    create();
    // One name is remembered, so a second bind before restore overwrites the one to go back to.
    _previous = boundFrameBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
}

void FrameBuffer::restore()
{
    glBindFramebuffer(GL_FRAMEBUFFER, _previous);
}

void FrameBuffer::readBoundPixels(int x, int y, int width, int height, unsigned char* rgbaOut)
{
    // The output needs width * height * 4 bytes. With alignment 1 rows follow each other without
    // padding; at 8, a row of 3 pixels (12 bytes) would take 16. The setting stays at 1
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaOut);
}

void FrameBuffer::clearBound(uint32_t buffers)
{
    glClear(buffers);
}

void FrameBuffer::clearBound(uint32_t buffers, const Color4F& color, float depth, int stencil)
{
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 1;
    GLint oldStencil = 0;
    // Clear values are saved and replaced just for the buffers asked for; the tests after glClear
    // must match these, or a default from above would be written back.
    if (buffers & CLEAR_COLOR) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(color.r, color.g, color.b, color.a);
    }
    if (buffers & CLEAR_DEPTH) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depth);
    }
    if (buffers & CLEAR_STENCIL) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencil);
    }

    glClear(buffers);

    if (buffers & CLEAR_COLOR)
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (buffers & CLEAR_DEPTH)
        glClearDepthf(oldDepth);
    if (buffers & CLEAR_STENCIL)
        glClearStencil(oldStencil);
}

} // namespace kite
