/*
 * Passes draw calls to GL with vertices and indices read straight from the caller's memory.
 * setMemoryAttribs comes first, then a draw call; GL reads the memory at the draw, so it must stay
 * valid until then.
 */
#include "renderer/GLDraw.h"

#include <GLES2/gl2.h>

#include "renderer/GLStateCache.h"

namespace kite {
namespace GL {

static_assert(static_cast<GLenum>(DrawMode::POINTS) == GL_POINTS && static_cast<GLenum>(DrawMode::LINES) == GL_LINES &&
              static_cast<GLenum>(DrawMode::LINE_LOOP) == GL_LINE_LOOP &&
              static_cast<GLenum>(DrawMode::LINE_STRIP) == GL_LINE_STRIP &&
              static_cast<GLenum>(DrawMode::TRIANGLES) == GL_TRIANGLES &&
              static_cast<GLenum>(DrawMode::TRIANGLE_STRIP) == GL_TRIANGLE_STRIP &&
              static_cast<GLenum>(DrawMode::TRIANGLE_FAN) == GL_TRIANGLE_FAN);
static_assert(static_cast<GLenum>(AttribType::UNSIGNED_BYTE) == GL_UNSIGNED_BYTE &&
              static_cast<GLenum>(AttribType::FLOAT) == GL_FLOAT);

void setMemoryAttribs(std::initializer_list<MemoryAttrib> attribs)
{
    uint32_t flags = 0;
    // One bit per location: attributes at 0 and 2 give 1 | 4 = 5.
    for (const MemoryAttrib& attrib : attribs)
        flags |= 1u << attrib.location;
    enableVertexAttribs(flags);
    // With a buffer bound, GL would take attrib.data as an offset into it instead of an address.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const MemoryAttrib& attrib : attribs)
        glVertexAttribPointer(attrib.location, attrib.components, static_cast<GLenum>(attrib.type),
                              attrib.normalized ? GL_TRUE : GL_FALSE, attrib.stride, attrib.data);
}

void drawArrays(DrawMode mode, int first, int count)
{
    glDrawArrays(static_cast<GLenum>(mode), first, count);
}

void drawElements(DrawMode mode, int count, const uint16_t* indices)
{
    // Likewise, indices would be an offset if an element buffer were bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(static_cast<GLenum>(mode), count, GL_UNSIGNED_SHORT, indices);
}

void lineWidth(float width)
{
    glLineWidth(width);
}

} // namespace GL
} // namespace kite
