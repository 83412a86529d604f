#pragma once

#include <cstdint>
#include <initializer_list>

namespace kite {
namespace GL {

// Draw calls for the nodes that draw for themselves in a custom command. Main (GL) thread only.

// Primitive kinds, as GL numbers them.
enum class DrawMode : uint32_t
{
    POINTS = 0x0000,
    LINES = 0x0001,
    LINE_LOOP = 0x0002,
    LINE_STRIP = 0x0003,
    TRIANGLES = 0x0004,
    TRIANGLE_STRIP = 0x0005,
    TRIANGLE_FAN = 0x0006,
};

// Component types of vertex attributes, as GL numbers them.
enum class AttribType : uint32_t
{
    UNSIGNED_BYTE = 0x1401,
    FLOAT = 0x1406,
};

// One vertex attribute read from memory: components values of type, stride bytes apart (0: packed).
struct MemoryAttrib
{
    uint32_t location;
    int components;
    AttribType type;
    bool normalized;
    int stride;
    const void* data;
};

// Enables exactly these attribute arrays (through the state cache) and points them at memory; no buffer
// stays bound to the array target, so the next draws read the memory. Locations are below 16.
void setMemoryAttribs(std::initializer_list<MemoryAttrib> attribs);

void drawArrays(DrawMode mode, int first, int count);
// Indices read from memory: no buffer stays bound to the element target.
void drawElements(DrawMode mode, int count, const uint16_t* indices);

void lineWidth(float width);

} // namespace GL
} // namespace kite
