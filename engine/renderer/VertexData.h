#pragma once

#include <map>

#include "base/Ref.h"
#include "renderer/VertexStreamAttribute.h"

namespace kite {

class VertexBuffer;

// Which vertex buffer feeds which attribute location, and how: one stream per semantic, kept in
// ascending semantic order. Main (GL) thread only.
class VertexData : public Ref
{
public:
    struct BufferAttribute
    {
        VertexBuffer* buffer = nullptr;
        VertexStreamAttribute stream;
    };

    static VertexData* create();

    ~VertexData() override;

    // Replaces the stream of the same semantic; false for no buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    // Enables exactly the streams' attribute arrays and points them at their buffers. The last
    // buffer stays bound.
    void use();

protected:
    VertexData() = default;

    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace kite
