#pragma once

#include <cstdint>

#include "base/Ref.h"

namespace kite {

class IndexBuffer;
class VertexData;

// Geometry kept on the GPU: vertex data, optional indices, a primitive type and the range to draw.
// The owner sets start and count before the first draw. Main (GL) thread only.
class Primitive : public Ref
{
public:
    // Null without vertex data. type is a GL primitive (GL_POINTS, GL_TRIANGLES, ...).
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    ~Primitive() override;

    bool init(VertexData* verts, IndexBuffer* indices, int type);

    // Draws count indices (or vertices, without indices) from start with the current program.
    void draw();

    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }
    int getStart() const { return _start; }
    void setStart(int start) { _start = start; }
    int getCount() const { return _count; }
    void setCount(int count) { _count = count; }

protected:
    Primitive() = default;

    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    int _type = 0;
};

} // namespace kite
