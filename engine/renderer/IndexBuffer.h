#pragma once

#include <cstdint>

#include "base/Ref.h"

namespace kite {

// A GL element buffer of 16- or 32-bit indices, of a fixed count; only its contents change.
// Main (GL) thread only.
class IndexBuffer : public Ref
{
public:
    enum class IndexType
    {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // Null for a count below 1. usage is a GL buffer usage (GL_STATIC_DRAW by default).
    static IndexBuffer* create(IndexType type, int number, uint32_t usage = 0x88E4);

    ~IndexBuffer() override;

    IndexType getType() const { return _type; }
    // 2 bytes for 16-bit indices, 4 for 32-bit ones.
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    uint32_t getVBO() const { return _vbo; }

    // Replaces count indices from begin; a range beyond the buffer is cut to it. False for no data or a
    // count below 1.
    bool updateIndices(const void* indices, int count, int begin);

protected:
    IndexBuffer() = default;
    bool init(IndexType type, int number, uint32_t usage);

    uint32_t _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
    uint32_t _usage = 0;
};

} // namespace kite
