#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "base/Ref.h"

namespace kite {

class Texture2D;
struct V3F_C4B_T2F_Quad;

// A growable array of quads sharing one texture, with a fixed index pattern and GL buffers of its own,
// drawn with one call. The CPU copy of the quads is authoritative; it goes to the vertex buffer only
// when it changed since the last draw. Quad indices must lie below the capacity: calls outside it are
// refused. Main (GL) thread only.
class TextureAtlas : public Ref
{
public:
    TextureAtlas();
    ~TextureAtlas() override;

    virtual std::string getDescription() const;

    // The most quads an atlas holds, as many as a tile-map layer has cells at most (about 450 MB of
    // quads and indices). More is refused, with a log line, before anything is allocated.
    static constexpr ssize_t MAX_CAPACITY = ssize_t(1) << 22;

    // False when the capacity is refused (nothing changes) or the arrays cannot be had (the texture
    // is then let go).
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    void updateQuad(V3F_C4B_T2F_Quad* quad, ssize_t index);
    void insertQuad(V3F_C4B_T2F_Quad* quad, ssize_t index);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads();
    void increaseTotalQuadsWith(ssize_t amount);
    // Moves amount quads from oldIndex to newIndex; the quads between close the gap.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves the quads from index to the end as one block to newIndex; the caller updates the rest.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    // A capacity refused leaves the atlas as it was; when the arrays cannot be had it is left empty,
    // with no arrays and capacity 0.
    bool resizeCapacity(ssize_t newCapacity);

    // The caller has made the program current and set the blend function.
    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    // Marks the atlas dirty: the caller may write through the pointer.
    V3F_C4B_T2F_Quad* getQuads();
    const unsigned short* getIndices() const { return _indices; }
    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    bool isDirty() const { return _dirty; }

protected:
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void uploadQuads();
    // Draws beyond the reach of 16-bit indices in ranges of 16,384 quads.
    void drawInChunks(ssize_t numberOfQuads, ssize_t start);

    unsigned short* _indices = nullptr;
    uint32_t _VAOname = 0;
    uint32_t _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    // How the buffers were made.
    bool _useVAO = false;

private:
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;
};

} // namespace kite
