/*
 * Keeps an array of textured, coloured quads in client memory and draws runs of them with one
 * texture and as few GL calls as 16-bit indices allow. Edits touch only that array; a draw first
 * copies the quads in use to the vertex buffer if the dirty flag is set. The index pattern is
 * written once per capacity and uploaded with the buffers. An atlas must be initialised before it
 * can draw, and that step also fixes whether a vertex array object holds the attribute setup or
 * each draw repeats it. Capacity bounds the edits and the draws, while the total says how many
 * quads count as used.
 */
#include "renderer/TextureAtlas.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Configuration.h"
#include "base/Log.h"
#include "renderer/RenderHost.h"
#include "base/Types.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace kite {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Two triangles over the four vertices of a quad.
constexpr size_t kIndicesPerQuad = 6;
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);
// Quads one range of 16-bit indices reaches; larger draws go in chunks of this many.
constexpr ssize_t kQuadsPerChunk = 65536 / 4;

// base: byte offset of the first vertex the indices count from.
void setVertexPointers(uintptr_t base = 0)
{
    // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, not an
    // address. The call also captures that binding, so the vertex buffer must be bound before this
    // runs.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, vertices)));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords)));
}

GLsizeiptr quadBytes(ssize_t quads)
{
    return static_cast<GLsizeiptr>(static_cast<size_t>(quads) * kQuadBytes);
}

GLsizeiptr indexBytes(ssize_t quads)
{
    // For example, 100 quads take 600 indices, which is 1,200 bytes.
    return static_cast<GLsizeiptr>(static_cast<size_t>(quads) * kIndicesPerQuad * sizeof(unsigned short));
}

// True means the capacity is out of range and the caller must give up. Zero passes: an atlas may
// be empty.
bool capacityRefused(ssize_t capacity)
{
    if (capacity >= 0 && capacity <= TextureAtlas::MAX_CAPACITY)
        return false;
    log("TextureAtlas: a capacity of %lld quads is refused: it must lie between 0 and %lld",
        static_cast<long long>(capacity), static_cast<long long>(TextureAtlas::MAX_CAPACITY));
    return true;
}

} // namespace

TextureAtlas::TextureAtlas() = default;

// The quads go through Renderer::freeAfterDraw: a node's quad command queued in a frame being drawn
// points at them. The indices are read only by the atlas's own draw.
TextureAtlas::~TextureAtlas()
{
    Renderer::freeAfterDraw(_quads);
    std::free(_indices);
    // Both names can go in one call, because GL ignores a zero name.
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    if (_useVAO && _VAOname) {
        GLExtensions::deleteVertexArrays(1, &_VAOname);
        GL::bindVAO(0);
    }
    if (_texture)
        _texture->release();
}

std::string TextureAtlas::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

// A refused capacity returns before anything is changed. A failed allocation leaves an empty atlas
// instead: capacity 0, no arrays and no texture.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (capacityRefused(capacity))
        return false;
    _totalQuads = 0;
    _capacity = capacity;
    // The new texture is retained before the old one is released, so passing the texture already
    // held cannot drop its last reference.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;

    Renderer::freeAfterDraw(_quads);
    std::free(_indices);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(capacity), kQuadBytes));
    _indices = static_cast<unsigned short*>(
        std::calloc(static_cast<size_t>(capacity) * kIndicesPerQuad, sizeof(unsigned short)));
    // An allocation of zero bytes may legally return null, so null counts as a failure only when
    // room was asked for.
    if (capacity > 0 && (!_quads || !_indices)) {
        Renderer::freeAfterDraw(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        if (_texture)
            _texture->release();
        _texture = nullptr;
        return false;
    }

    setupIndices();
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (_useVAO) {
        setupVBOandVAO();
    } else {
        // mapBuffers returns early without buffer names, so they are generated first. The other
        // branch generates its own.
        glGenBuffers(2, _buffersVBO);
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices()
{
    for (ssize_t i = 0; i < _capacity; ++i) {
        // 16-bit indices repeat every 16,384 quads; bigger draws go in chunks.
        const auto first = static_cast<unsigned short>(i * 4);
        unsigned short* six = &_indices[i * 6];
        // The triangles are 0-1-2 and 3-2-1 within the quad, sharing the edge 1-2 and winding the
        // same way. Quad 2 starts at vertex 8 and gets 8, 9, 10, 11, 10, 9.
        six[0] = first;
        six[1] = static_cast<unsigned short>(first + 1);
        six[2] = static_cast<unsigned short>(first + 2);
        six[3] = static_cast<unsigned short>(first + 3);
        six[4] = static_cast<unsigned short>(first + 2);
        six[5] = static_cast<unsigned short>(first + 1);
    }
}

void TextureAtlas::setupVBOandVAO()
{
    GLExtensions::genVertexArrays(1, &_VAOname);
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, quadBytes(_capacity), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(_capacity), _indices, GL_STATIC_DRAW);
    // The vertex array object records the index buffer binding while it is bound. It has to be
    // unbound first, or clearing GL_ELEMENT_ARRAY_BUFFER below would strip the index buffer from
    // it.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Gives both buffers fresh storage for the current capacity under their old names, so the pointers
// recorded in a vertex array object stay valid after a resize.
void TextureAtlas::mapBuffers()
{
    if (!_buffersVBO[0])
        return;
    // Otherwise the index buffer bindings below would be recorded in whichever vertex array object
    // is bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, quadBytes(_capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(_capacity), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (!quad || index < 0 || index >= _capacity)
        return;
    // Writing past the end raises the total over the gap: with 3 quads, an update at index 5 makes
    // it 6, and slots 3 and 4 count as used with whatever they hold.
    _totalQuads = std::max(_totalQuads, index + 1);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (!quad || index < 0 || index >= _capacity || _totalQuads >= _capacity)
        return;
    ++_totalQuads;
    // The total already includes the new quad. Inserting at 2 among 5 quads gives 6 - 1 - 2 = 3,
    // so quads 2 to 4 move to 3 to 5; memmove is needed because the ranges overlap.
    const ssize_t above = _totalQuads - 1 - index;
    if (above > 0)
        std::memmove(&_quads[index + 1], &_quads[index], static_cast<size_t>(above) * kQuadBytes);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    if (index < 0 || index >= _totalQuads)
        return;
    const ssize_t above = _totalQuads - 1 - index;
    if (above > 0)
        std::memmove(&_quads[index], &_quads[index + 1], static_cast<size_t>(above) * kQuadBytes);
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    if (index < 0 || amount < 0 || index + amount > _totalQuads)
        return;
    const ssize_t oldTotal = _totalQuads;
    _totalQuads -= amount;
    // Removing 3 quads at index 2 out of 10 leaves 5 behind the hole, and quads 5 to 9 move to 2
    // to 6.
    const ssize_t remaining = oldTotal - (index + amount);
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + amount], static_cast<size_t>(remaining) * kQuadBytes);
    _dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    // The array and the capacity stay as they are; a total of zero is enough to make drawQuads
    // draw nothing.
    _totalQuads = 0;
}

// Changes the count only, with no check against the capacity. Filling the added slots is up to the
// caller, and the upload and the draw clamp the count themselves.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    _totalQuads += amount;
}

// Moves a block so that it starts at newIndex afterwards, sliding the quads in between the other
// way. Moving 2 quads from 1 to 4 turns A B C D E F into A D E F B C. The range is checked against
// the capacity, not the total.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    if (oldIndex == newIndex)
        return;
    if (oldIndex < 0 || newIndex < 0 || amount <= 0 || std::max(oldIndex, newIndex) + amount > _capacity)
        return;
    // The block is set aside because the slide overwrites its place. If there is no memory for it,
    // the order stays unchanged.
    auto* block = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(static_cast<size_t>(amount) * kQuadBytes));
    if (!block)
        return;
    std::memcpy(block, &_quads[oldIndex], static_cast<size_t>(amount) * kQuadBytes);
    if (newIndex > oldIndex) {
        std::memmove(&_quads[oldIndex], &_quads[oldIndex + amount],
                     static_cast<size_t>(newIndex - oldIndex) * kQuadBytes);
    } else {
        std::memmove(&_quads[newIndex + amount], &_quads[newIndex],
                     static_cast<size_t>(oldIndex - newIndex) * kQuadBytes);
    }
    std::memcpy(&_quads[newIndex], block, static_cast<size_t>(amount) * kQuadBytes);
    std::free(block);
    _dirty = true;
}

// Shifts everything from index up to the total, leaving the total alone. With 10 quads, moving
// from 6 to 8 puts quads 6 to 9 into 8 to 11, which needs a capacity of at least 12.
void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    if (index < 0 || newIndex < 0 || index > _totalQuads)
        return;
    const ssize_t amount = _totalQuads - index;
    if (amount <= 0 || newIndex + amount > _capacity)
        return;
    std::memmove(&_quads[newIndex], &_quads[index], static_cast<size_t>(amount) * kQuadBytes);
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    if (index < 0 || amount <= 0 || index + amount > _capacity)
        return;
    std::fill(&_quads[index], &_quads[index + amount], V3F_C4B_T2F_Quad());
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity)
{
    if (capacityRefused(newCapacity))
        return false;
    if (newCapacity == _capacity)
        return true;
    const ssize_t oldCapacity = _capacity;
    // Shrinking cuts off the quads that no longer fit.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    V3F_C4B_T2F_Quad* quads = nullptr;
    unsigned short* indices = nullptr;
    if (newCapacity > 0) {
        quads = static_cast<V3F_C4B_T2F_Quad*>(Renderer::reallocAfterDraw(
            _quads, static_cast<size_t>(oldCapacity) * kQuadBytes, static_cast<size_t>(newCapacity) * kQuadBytes));
        if (quads)
            _quads = quads;
        indices = static_cast<unsigned short*>(
            std::realloc(_indices, static_cast<size_t>(newCapacity) * kIndicesPerQuad * sizeof(unsigned short)));
        // A failed realloc leaves the old block allocated, so the member is replaced only on
        // success and the failure branch below still has the block to free.
        if (indices)
            _indices = indices;
    } else {
        // Zero is handled apart because realloc to a size of zero behaves differently between C
        // libraries.
        Renderer::freeAfterDraw(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
    }

    // Losing either array empties the whole atlas, so the capacity never promises slots that one
    // of them lacks.
    if (newCapacity > 0 && (!quads || !indices)) {
        Renderer::freeAfterDraw(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }

    if (newCapacity > oldCapacity) {
        // The grown part would otherwise hold indeterminate data, and mapBuffers uploads the full
        // capacity.
        std::fill(&_quads[oldCapacity], &_quads[newCapacity], V3F_C4B_T2F_Quad());
        std::memset(&_indices[oldCapacity * 6], 0,
                    static_cast<size_t>(newCapacity - oldCapacity) * kIndicesPerQuad * sizeof(unsigned short));
    }
    // The indices must be complete before mapBuffers copies them to GL.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // The caller can write through the pointer unseen, so the quads count as changed. An upload
    // clears the flag, so later writes need a new call, and a resize can make the pointer stale.
    _dirty = true;
    return _quads;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    ktRetainAssign(_texture, texture);
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

// The caller must have bound the vertex buffer to GL_ARRAY_BUFFER. Its storage is sized for the
// whole capacity, so the used quads fit.
void TextureAtlas::uploadQuads()
{
    // Never more than the array holds, whatever the total was raised to.
    const GLsizeiptr bytes = quadBytes(std::min(std::max<ssize_t>(_totalQuads, 0), _capacity));
    if (_useVAO && Configuration::getInstance()->supportsMapBuffer()) {
        // Orphaning the old storage lets the driver keep drawing from it while the new one is written.
        glBufferData(GL_ARRAY_BUFFER, quadBytes(_capacity), nullptr, GL_DYNAMIC_DRAW);
        void* mapped = GLExtensions::mapBufferWriteOnly(GL_ARRAY_BUFFER);
        bool written = false;
        if (mapped) {
            std::memcpy(mapped, _quads, static_cast<size_t>(bytes));
            written = GLExtensions::unmapBuffer(GL_ARRAY_BUFFER);
        }
        // Mapping can fail, and unmapping can report that the contents were lost; either way the
        // quads are written again by a plain copy.
        if (!written)
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quads);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quads);
    }
    _dirty = false;
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start)
{
    // The index buffer covers the capacity; GL must not read past it.
    if (start < 0 || start >= _capacity)
        return;
    // With a capacity of 100, asking for 20 quads from 90 draws 10.
    numberOfQuads = std::min(numberOfQuads, _capacity - start);
    if (numberOfQuads <= 0)
        return;

    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    // The end of the range decides, not its length: 1,000 quads from 16,000 reach past quad
    // 16,383, where the indices start again at vertex 0.
    if (start + numberOfQuads > kQuadsPerChunk) {
        drawInChunks(numberOfQuads, start);
        return;
    }
    const auto count = static_cast<GLsizei>(numberOfQuads * 6);
    // A byte offset into the bound index buffer: starting at quad 10 gives 10 * 6 * 2 = 120.
    const void* offset =
        reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * kIndicesPerQuad * sizeof(unsigned short));
    if (_useVAO) {
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadQuads();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty)
            uploadQuads();
        // Without a vertex array object nothing keeps the attribute setup, so it is repeated on
        // every draw.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (RenderHost* host = RenderHost::peek()) {
        if (Renderer* renderer = host->getRenderer()) {
            renderer->addDrawnBatches(1);
            // Counts six vertices per quad, as indexed, not the four stored.
            renderer->addDrawnVertices(numberOfQuads * 6);
        }
    }
}

// Expects the range to be clamped and the texture to be bound by drawNumberOfQuads. It works
// without the vertex array object, whose recorded pointers would otherwise be overwritten.
void TextureAtlas::drawInChunks(ssize_t numberOfQuads, ssize_t start)
{
    // The indices repeat every 16,384 quads, so each chunk points the attributes at its own first
    // vertex and draws with the indices from the start of the buffer.
    if (_useVAO)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    if (_dirty)
        uploadQuads();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    int64_t chunks = 0;
    for (ssize_t done = 0; done < numberOfQuads; ++chunks) {
        // For example, 40,000 quads from 0 go out as 16,384, 16,384 and 7,232, with the attributes
        // based at quads 0, 16,384 and 32,768.
        const ssize_t count = std::min(numberOfQuads - done, kQuadsPerChunk);
        setVertexPointers(static_cast<uintptr_t>(start + done) * kQuadBytes);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        done += count;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    if (RenderHost* host = RenderHost::peek()) {
        if (Renderer* renderer = host->getRenderer()) {
            // Each chunk is a draw call of its own and counts as a batch.
            renderer->addDrawnBatches(chunks);
            renderer->addDrawnVertices(numberOfQuads * 6);
        }
    }
}

} // namespace kite
