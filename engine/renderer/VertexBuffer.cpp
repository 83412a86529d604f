/*
 * Owns a GL array buffer whose size is fixed by init and whose contents arrive through
 * updateVertices. Both leave GL_ARRAY_BUFFER unbound, and a GL context must be current, for the
 * destructor too.
 */
#include "renderer/VertexBuffer.h"

#include <GLES2/gl2.h>

#include <new>

namespace kite {

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, uint32_t usage)
{
    return ktCreate(new (std::nothrow) VertexBuffer(),
                    [&](VertexBuffer* buffer) { return buffer->init(sizePerVertex, vertexNumber, usage); });
}

VertexBuffer::~VertexBuffer()
{
    if (_vbo && glIsBuffer(_vbo)) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, uint32_t usage)
{
    if (sizePerVertex <= 0 || vertexNumber <= 0)
        return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The null pointer reserves storage without filling it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexNumber, nullptr, usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin)
{
    if (!verts || count < 1)
        return false;
    if (begin < 0)
        begin = 0;
    // With 100 vertices, begin 90 and count 20 write only 10; begin 100 leaves 0, which returns
    // true with nothing written. The 64-bit sum keeps large arguments from overflowing.
    if (static_cast<int64_t>(begin) + count > _vertexNumber)
        count = _vertexNumber - begin;
    if (count <= 0)
        return true;
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(begin) * _sizePerVertex,
                    static_cast<GLsizeiptr>(count) * _sizePerVertex, verts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

} // namespace kite
