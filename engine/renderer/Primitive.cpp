/*
 * Binds vertex data and draws a range of it, through the index buffer when there is one. init
 * takes a reference to both objects and the destructor releases them, so the owner may drop its
 * own after create.
 */
#include "renderer/Primitive.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <new>

#include "renderer/IndexBuffer.h"
#include "renderer/VertexData.h"

namespace kite {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    return ktCreate(new (std::nothrow) Primitive(),
                    [&](Primitive* primitive) { return primitive->init(verts, indices, type); });
}

Primitive::~Primitive()
{
    if (_verts)
        _verts->release();
    if (_indices)
        _indices->release();
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    if (!verts)
        return false;
    _type = type;
    ktRetainAssign(_verts, verts);
    ktRetainAssign(_indices, indices);
    return true;
}

void Primitive::draw()
{
    if (!_verts)
        return;
    _verts->use();
    if (_indices) {
        const GLenum type =
            _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // GL takes the start as a byte offset into the bound element buffer: start 6 is byte 12
        // with 16-bit indices and byte 24 with 32-bit ones.
        glDrawElements(static_cast<GLenum>(_type), _count, type,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(_start) *
                                                     static_cast<uintptr_t>(_indices->getSizePerIndex())));
    } else {
        glDrawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace kite
