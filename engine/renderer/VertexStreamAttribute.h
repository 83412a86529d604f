#pragma once

#include <cstdint>

namespace kite {

// How one attribute reads a vertex buffer: component type and count at a byte offset in each vertex,
// fed to the attribute location of the semantic.
struct VertexStreamAttribute
{
    bool normalize = false;
    int offset = 0;
    int semantic = 0;
    uint32_t type = 0;
    int size = 0;
};

} // namespace kite
