#pragma once

#include <cstdint>
#include <initializer_list>

#include "renderer/GLDraw.h"
#include "renderer/VertexStreamAttribute.h"

namespace kite {

// A GL array buffer whose vertices the owner keeps in memory and sends again whenever they change.
// With vertex array objects, one records the attribute layout at init; without, the layout is set up
// at every bind. Main (GL) thread only.
class StreamVertexBuffer
{
public:
    StreamVertexBuffer() = default;
    ~StreamVertexBuffer();
    StreamVertexBuffer(const StreamVertexBuffer&) = delete;
    StreamVertexBuffer& operator=(const StreamVertexBuffer&) = delete;

    // Makes the GL objects for vertices of vertexSize bytes laid out as the attributes say (their
    // semantics are the attribute locations); the layout goes into a vertex array object when useVAO.
    void init(int vertexSize, std::initializer_list<VertexStreamAttribute> attributes, bool useVAO);
    // Replaces the buffer's content with count vertices.
    void setVertices(const void* vertices, int count);

    // Draws count vertices from first. Without a vertex array object exactly the attributes given
    // (locations below 16) are enabled and pointed into the buffer first, and those beyond position,
    // colour and texture coordinate are switched off again after the draw, so that no array is left
    // reading a buffer that may go away.
    void draw(GL::DrawMode mode, int first, int count, std::initializer_list<VertexStreamAttribute> attributes);

    bool usesVAO() const { return _vao != 0; }

private:
    void pointAttributes(std::initializer_list<VertexStreamAttribute> attributes) const;

    uint32_t _vbo = 0;
    uint32_t _vao = 0;
    int _vertexSize = 0;
};

} // namespace kite
