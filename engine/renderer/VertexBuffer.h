#pragma once

#include <cstdint>

#include "base/Ref.h"

namespace kite {

// A GL array buffer of a fixed vertex size and count; only its contents change. Main (GL) thread only.
class VertexBuffer : public Ref
{
public:
    // Null for a vertex size or count that is not positive. usage is a GL buffer usage (GL_STATIC_DRAW
    // by default).
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, uint32_t usage = 0x88E4);

    ~VertexBuffer() override;

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    uint32_t getVBO() const { return _vbo; }

    // Replaces count vertices from begin; a range beyond the buffer is cut to it. False for no data or a
    // count below 1.
    bool updateVertices(const void* verts, int count, int begin);

protected:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexNumber, uint32_t usage);

    uint32_t _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
    uint32_t _usage = 0;
};

} // namespace kite
