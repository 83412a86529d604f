/*
 * Streams vertices to GL through one array buffer, drawing either from a recorded vertex array
 * object or from attribute pointers set again at each draw. init comes first, since it creates the
 * buffer and stores the vertex size that setVertices and the attribute pointers use. Whether _vao
 * is non-zero selects the path in draw.
 */
#include "renderer/StreamVertexBuffer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <initializer_list>

#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"

namespace kite {

StreamVertexBuffer::~StreamVertexBuffer()
{
    if (_vbo)
        glDeleteBuffers(1, &_vbo);
    if (_vao) {
        // Zero is bound first so that the array object about to be deleted is not the current one.
        GL::bindVAO(0);
        GLExtensions::deleteVertexArrays(1, &_vao);
    }
}

void StreamVertexBuffer::init(int vertexSize, std::initializer_list<VertexStreamAttribute> attributes, bool useVAO)
{
    _vertexSize = vertexSize;
    if (useVAO && !_vao) {
        GLExtensions::genVertexArrays(1, &_vao);
        GL::bindVAO(_vao);
    }
    if (!_vbo)
        glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    if (_vao) {
        for (const VertexStreamAttribute& attribute : attributes)
            glEnableVertexAttribArray(static_cast<GLuint>(attribute.semantic));
        // Each pointer call records the buffer bound at that moment, so _vbo has to be bound
        // before this.
        pointAttributes(attributes);
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void StreamVertexBuffer::setVertices(const void* vertices, int count)
{
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The whole store is replaced, so count may differ from call to call.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertexSize) * count, vertices, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void StreamVertexBuffer::pointAttributes(std::initializer_list<VertexStreamAttribute> attributes) const
{
    // With an array buffer bound, GL reads the pointer argument as a byte offset into it, hence
    // the integer-to-pointer cast.
    for (const VertexStreamAttribute& attribute : attributes)
        glVertexAttribPointer(static_cast<GLuint>(attribute.semantic), attribute.size, attribute.type,
                              attribute.normalize ? GL_TRUE : GL_FALSE, _vertexSize,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.offset)));
}

void StreamVertexBuffer::draw(GL::DrawMode mode, int first, int count,
                              std::initializer_list<VertexStreamAttribute> attributes)
{
    uint32_t flags = 0;
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        for (const VertexStreamAttribute& attribute : attributes)
            flags |= 1u << attribute.semantic;
        GL::enableVertexAttribs(flags);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        pointAttributes(attributes);
    }

    GL::drawArrays(mode, first, count);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_vao)
        GL::bindVAO(0);
    else if (flags & ~GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX)
        GL::enableVertexAttribs(flags & GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
}

} // namespace kite
