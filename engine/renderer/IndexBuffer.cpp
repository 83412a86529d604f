/*
 * Allocates a GL element buffer once at full size and overwrites parts of it later. init reserves
 * the storage without data, updateIndices fills it, and the destructor deletes the GL name.
 */
#include "renderer/IndexBuffer.h"

#include <GLES2/gl2.h>

#include <new>

namespace kite {

IndexBuffer* IndexBuffer::create(IndexType type, int number, uint32_t usage)
{
    return ktCreate(new (std::nothrow) IndexBuffer(),
                    [&](IndexBuffer* buffer) { return buffer->init(type, number, usage); });
}

IndexBuffer::~IndexBuffer()
{
    if (_vbo && glIsBuffer(_vbo)) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool IndexBuffer::init(IndexType type, int number, uint32_t usage)
{
    if (number <= 0)
        return false;
    _type = type;
    _indexNumber = number;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    // Null data leaves the contents undefined, so indices must be written before they are drawn.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * number, nullptr, usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    if (!indices || count < 1)
        return false;
    if (begin < 0)
        begin = 0;
    // Added in 64 bits so that the sum can't overflow int. With 100 indices, begin 90 and count
    // 20, count becomes 10.
    if (static_cast<int64_t>(begin) + count > _indexNumber)
        count = _indexNumber - begin;
    if (count <= 0)
        return true;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(begin) * getSizePerIndex(),
                    static_cast<GLsizeiptr>(count) * getSizePerIndex(), indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace kite
