/*
 * Keeps, for each attribute location, a retained VertexBuffer and the way it is read, and turns
 * that map into GL attribute state when use() is called.
 */
#include "renderer/VertexData.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <new>

#include "renderer/GLStateCache.h"
#include "renderer/VertexBuffer.h"

namespace kite {

VertexData* VertexData::create()
{
    return ktCreate(new (std::nothrow) VertexData());
}

VertexData::~VertexData()
{
    for (auto& entry : _vertexStreams)
        entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (!buffer)
        return false;
    // A new semantic gets an empty slot here. An existing one is overwritten, and ktRetainAssign
    // swaps the slot's reference, which the destructor later releases.
    BufferAttribute& slot = _vertexStreams[stream.semantic];
    slot.stream = stream;
    ktRetainAssign(slot.buffer, buffer);
    return true;
}

void VertexData::use()
{
    // One bit per location: semantics 0 and 2 give binary 101, so flags is 5.
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams) {
        // Locations beyond the flag word cannot be enabled through the cache.
        if (entry.first >= 0 && entry.first < 32)
            flags |= 1u << entry.first;
    }
    GL::enableVertexAttribs(flags);
    for (const auto& entry : _vertexStreams) {
        const VertexStreamAttribute& stream = entry.second.stream;
        glBindBuffer(GL_ARRAY_BUFFER, entry.second.buffer->getVBO());
        glVertexAttribPointer(static_cast<GLuint>(stream.semantic), stream.size, stream.type,
                              stream.normalize ? GL_TRUE : GL_FALSE, entry.second.buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(stream.offset)));
    }
}

} // namespace kite
