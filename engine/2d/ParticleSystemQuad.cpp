/*
 * Turns live particles into coloured, textured squares and queues them as one quad command. The
 * geometry lives in one of two places, chosen by _batchNode: the system's own _quads, or a range
 * of the batch node's atlas starting at _atlasIndex. Own storage is sized from
 * _allocatedParticles, so the pool comes first, then allocMemory, initIndices and setupBuffers.
 * updateQuadWithParticle writes corners and colours, postStep copies the quads to the vertex
 * buffer, and draw hands _quads to the renderer. Texture coordinates are written separately, by
 * initTexCoordsWithRect, so whatever clears or reallocates the quads has to set them again.
 */
#include "2d/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "2d/ParticleBatchNode.h"
#include "2d/SpriteFrame.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/VertexBuffer.h"
#include "runtime/Director.h"

namespace kite {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The vertices are uploaded again by every postStep, while the indices are written once per
// setupBuffers; hence the two usage hints.
constexpr uint32_t kDynamicDraw = 0x88E8;
constexpr uint32_t kStaticDraw = 0x88E4;

// GPU mirrors whose names can be dropped without deleting them, once the context that made them is gone.
class MirrorVertexBuffer : public VertexBuffer
{
public:
    // Returns null when allocation or init fails. The buffer is not autoreleased: setupBuffers
    // stores it and releaseBuffers gives up the reference.
    static MirrorVertexBuffer* make(int sizePerVertex, int vertexNumber)
    {
        auto* buffer = new (std::nothrow) MirrorVertexBuffer();
        if (buffer && !buffer->init(sizePerVertex, vertexNumber, kDynamicDraw)) {
            buffer->release();
            return nullptr;
        }
        return buffer;
    }
    void forgetName() { _vbo = 0; }
};

class MirrorIndexBuffer : public IndexBuffer
{
public:
    static MirrorIndexBuffer* make(int number)
    {
        auto* buffer = new (std::nothrow) MirrorIndexBuffer();
        // Sixteen-bit indices reach vertex 65535 at most, which is why the pool is capped at 16384
        // quads of four vertices.
        if (buffer && !buffer->init(IndexType::INDEX_TYPE_SHORT_16, number, kStaticDraw)) {
            buffer->release();
            return nullptr;
        }
        return buffer;
    }
    void forgetName() { _vbo = 0; }
};

// Colours are not clamped while particles age; the conversion stays defined whatever they reach.
uint8_t toByte(float value)
{
    // Written as a negated test so that NaN also ends up here; converting NaN or an out-of-range
    // float to an integer is undefined.
    if (!(value > 0.f))
        return 0;
    if (value >= 255.f)
        return 255;
    // Drops the fraction: 127.5 becomes 127.
    return static_cast<uint8_t>(value);
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create()
{
    return ktCreate(new (std::nothrow) ParticleSystemQuad(), [](ParticleSystemQuad* system) { return system->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    return ktCreate(new (std::nothrow) ParticleSystemQuad(),
                    [&](ParticleSystemQuad* system) { return system->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    return ktCreate(new (std::nothrow) ParticleSystemQuad(),
                    [&](ParticleSystemQuad* system) { return system->initWithDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return ktCreate(new (std::nothrow) ParticleSystemQuad(),
                    [&](ParticleSystemQuad* system) { return system->initWithTotalParticles(numberOfParticles); });
}

ParticleSystemQuad::~ParticleSystemQuad()
{
    freeMemory();
    releaseBuffers();
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    // Has to come first, because the steps below size everything from _allocatedParticles.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    // Inside a batch node the quads live in the batch node's atlas.
    if (!_batchNode) {
        if (!allocMemory())
            return false;
        // Indices are filled before setupBuffers because that call uploads them.
        initIndices();
        setupBuffers();
    }
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocMemory()
{
    // Lets the function be called again on a system that already has storage, as setBatchNode may
    // do.
    freeMemory();
    // The pool is at most kMaxTotalParticles records, so these sizes cannot overflow.
    const size_t count = static_cast<size_t>(std::max(_allocatedParticles, 1));
    // The count is at least 1 because calloc may return null for zero bytes, which the check below
    // would take for a lack of memory. An empty pool therefore still gets one zeroed quad.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<unsigned short*>(std::calloc(count * 6, sizeof(unsigned short)));
    if (!_quads || !_indices) {
        log("ParticleSystemQuad: no memory for %d quads", _allocatedParticles);
        // Both blocks or neither: the one that was obtained is given back, so the other methods
        // can test the pointers for null.
        freeMemory();
        return false;
    }
    return true;
}

void ParticleSystemQuad::freeMemory()
{
    // The quad command this system queued in a frame being drawn still reads them.
    Renderer::freeAfterDraw(_quads);
    _quads = nullptr;
    // Freed at once, unlike the quads: draw passes the renderer only _quads, never this array.
    std::free(_indices);
    _indices = nullptr;
}

void ParticleSystemQuad::initIndices()
{
    if (!_indices)
        return;
    for (int i = 0; i < _allocatedParticles; ++i) {
        // Two triangles per quad, sharing the edge between the second and third vertex. Quad 2
        // starts at vertex 8 and gets 8, 9, 10 and 11, 10, 9. The last quad a full pool allows,
        // 16383, starts at 65532 and ends at 65535, so the cast loses nothing.
        const unsigned short first = static_cast<unsigned short>(i * 4);
        unsigned short* six = _indices + i * 6;
        six[0] = first;
        six[1] = static_cast<unsigned short>(first + 1);
        six[2] = static_cast<unsigned short>(first + 2);
        six[3] = static_cast<unsigned short>(first + 3);
        six[4] = static_cast<unsigned short>(first + 2);
        six[5] = static_cast<unsigned short>(first + 1);
    }
}

void ParticleSystemQuad::setupBuffers()
{
    // Drops the old pair first, so the function can be repeated after the pool grows or the
    // context is recreated.
    releaseBuffers();
    if (!_quads || !_indices || _allocatedParticles < 1)
        return;
    // Either buffer may come back null. That is tolerated: postStep tests the vertex buffer, and
    // draw works from _quads.
    MirrorVertexBuffer* vertices =
        MirrorVertexBuffer::make(static_cast<int>(sizeof(V3F_C4B_T2F)), _allocatedParticles * 4);
    MirrorIndexBuffer* indices = MirrorIndexBuffer::make(_allocatedParticles * 6);
    _vertexBuffer = vertices;
    _indexBuffer = indices;
    if (vertices)
        vertices->updateVertices(_quads, _allocatedParticles * 4, 0);
    if (indices)
        indices->updateIndices(_indices, _allocatedParticles * 6, 0);
}

void ParticleSystemQuad::releaseBuffers()
{
    if (_vertexBuffer)
        _vertexBuffer->release();
    // Nulled so that a second call, as from setupBuffers followed by the destructor, does not
    // release twice.
    _vertexBuffer = nullptr;
    if (_indexBuffer)
        _indexBuffer->release();
    _indexBuffer = nullptr;
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom* event)
{
    (void)event;
    // The names must be cleared before setupBuffers, whose releaseBuffers would otherwise delete
    // them in the new context, where the same numbers may belong to other buffers. The casts hold
    // because setupBuffers stores only mirror types in these pointers.
    if (_vertexBuffer)
        static_cast<MirrorVertexBuffer*>(_vertexBuffer)->forgetName();
    if (_indexBuffer)
        static_cast<MirrorIndexBuffer*>(_indexBuffer)->forgetName();
    setupBuffers();
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    // Points become pixels here, because the texture size below is in pixels. At scale 2, a
    // rectangle at (10, 20) of 32 by 32 points becomes (20, 40) and 64 by 64; on a 256 by 128
    // texture that gives left 0.078125, right 0.328125, top 0.3125 and bottom 0.8125.
    const float scale = _director ? _director->getContentScaleFactor() : 1.f;
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    // Nothing to divide by: no texture and an empty rectangle.
    if (!(wide > 0.f) || !(high > 0.f))
        return;

    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    int start = 0;
    int end = 0;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (!atlas)
            return;
        start = _atlasIndex;
        // Only this system's slice of the shared atlas is touched, cut off at the atlas capacity.
        end = std::min<int>(_atlasIndex + _totalParticles, static_cast<int>(atlas->getCapacity()));
        quads = atlas->getQuads();
    } else {
        end = std::min(_totalParticles, _allocatedParticles);
        quads = _quads;
    }
    if (!quads)
        return;
    for (int i = start; i < end; ++i) {
        // The rectangle is measured downwards from the top of the image, so the lower corners take
        // the larger vertical coordinate.
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // Textures are compared by GL name, so two objects with one name count as the same. The
    // coordinates are rewritten in either case, since the rectangle may differ.
    if (!_texture || !texture || _texture->getName() != texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    // The content size is in points, as initTexCoordsWithRect expects. A null texture gives an
    // empty rectangle.
    const Size size = texture ? texture->getContentSize() : Size::ZERO;
    setTextureWithRect(texture, Rect(0.f, 0.f, size.width, size.height));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return;
    Texture2D* texture = spriteFrame->getTexture();
    // When the name is unchanged nothing happens, so coordinates set earlier through
    // setTextureWithRect stay.
    if (!_texture || !texture || texture->getName() != _texture->getName())
        setTexture(texture);
}

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition)
{
    V3F_C4B_T2F_Quad* quad = nullptr;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        // Added in 64 bits because atlasIndex is unsigned: in 32 bits a negative _atlasIndex would
        // wrap to a large positive number and the test for index < 0 could not catch it.
        const int64_t index = static_cast<int64_t>(_atlasIndex) + particle->atlasIndex;
        if (!atlas || index < 0 || index >= atlas->getCapacity())
            return;
        quad = atlas->getQuads() + index;
    } else {
        // Alone, the quads are packed by update order, so the position is _particleIdx and the
        // particle's atlasIndex plays no part.
        if (!_quads || _particleIdx >= _allocatedParticles)
            return;
        quad = _quads + _particleIdx;
    }

    const Color4F& c = particle->color;
    // With the flag set, red, green and blue are multiplied by alpha. Colour (1, 0.5, 0) at alpha
    // 0.5 gives bytes 127, 63, 0, 127; without the flag it gives 255, 127, 0, 127.
    const Color4B color =
        _opacityModifyRGB ? Color4B(toByte(c.r * c.a * 255.f), toByte(c.g * c.a * 255.f), toByte(c.b * c.a * 255.f),
                                    toByte(c.a * 255.f))
                          : Color4B(toByte(c.r * 255.f), toByte(c.g * 255.f), toByte(c.b * 255.f), toByte(c.a * 255.f));
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size / 2.f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0.f) {
        // Negated because particle rotation is clockwise while the formula below turns
        // counter-clockwise. At 90 degrees cr is 0 and sr is -1, so the bottom-left corner lands
        // at (x - h, y + h), the top left.
        const float rho = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(rho);
        const float sr = std::sin(rho);
        auto corner = [&](V3F_C4B_T2F& vertex, float dx, float dy) {
            vertex.vertices.x = x + dx * cr - dy * sr;
            vertex.vertices.y = y + dx * sr + dy * cr;
        };
        corner(quad->bl, -h, -h);
        corner(quad->br, h, -h);
        corner(quad->tr, h, h);
        corner(quad->tl, -h, h);
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void ParticleSystemQuad::postStep()
{
    // Uploads the whole range in use and not just the live quads. Inside a batch node both
    // pointers are null and nothing is sent.
    if (_vertexBuffer && _quads)
        _vertexBuffer->updateVertices(_quads, std::min(_totalParticles, _allocatedParticles) * 4, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Without a texture there is nothing to sample, so nothing is queued.
    if (_particleIdx < 1 || !_texture || !_quads || _batchNode)
        return;
    // The command is a member because the renderer is given its address and runs it after this
    // function has returned.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    // The batch node's atlas holds exactly the old number of quads for this system.
    if (_batchNode) {
        log("ParticleSystemQuad::setTotalParticles: a system in a batch node keeps its total of %d", _totalParticles);
        return;
    }
    if (totalParticles < 0 || totalParticles > kMaxTotalParticles) {
        log("ParticleSystemQuad::setTotalParticles: %d particles is outside 0 to %d", totalParticles,
            kMaxTotalParticles);
        return;
    }

    // Only growth past the allocated size needs memory. A pool of 100 lowered to 40 and raised to
    // 80 takes the other branch both times.
    if (totalParticles > _allocatedParticles) {
        const size_t count = static_cast<size_t>(totalParticles);
        // Each block that grew is stored at once, because realloc has already given up the old
        // one. If a later block fails, every array still holds at least _allocatedParticles
        // entries, so the old count remains valid.
        auto* particles = static_cast<sParticle*>(std::realloc(_particles, count * sizeof(sParticle)));
        if (particles)
            _particles = particles;
        // Moved, not freed, under a quad command queued in a frame being drawn.
        const size_t oldQuads = _quads ? static_cast<size_t>(std::max(_allocatedParticles, 1)) : 0;
        // The old size passed here must match what allocMemory asked for, including its minimum of
        // one quad.
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(
            Renderer::reallocAfterDraw(_quads, oldQuads * sizeof(V3F_C4B_T2F_Quad), count * sizeof(V3F_C4B_T2F_Quad)));
        if (quads)
            _quads = quads;
        auto* indices = static_cast<unsigned short*>(std::realloc(_indices, count * 6 * sizeof(unsigned short)));
        if (indices)
            _indices = indices;
        if (!particles || !quads || !indices) {
            log("ParticleSystemQuad::setTotalParticles: no memory for %d particles", totalParticles);
            return;
        }

        // Growth discards the live particles, so stale records and geometry are cleared along with
        // the count.
        std::memset(static_cast<void*>(_particles), 0, count * sizeof(sParticle));
        std::memset(static_cast<void*>(_quads), 0, count * sizeof(V3F_C4B_T2F_Quad));
        std::memset(_indices, 0, count * 6 * sizeof(unsigned short));
        _particleCount = 0;
        // Set before initIndices and setupBuffers, which both take their sizes from it.
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        initIndices();
        setupBuffers();
        // The memset above wiped the texture coordinates; they are restored for the whole texture,
        // so a narrower rectangle set earlier is lost.
        if (_texture) {
            const Size size = _texture->getContentSize();
            initTexCoordsWithRect(Rect(0.f, 0.f, size.width, size.height));
        }
    } else {
        _totalParticles = totalParticles;
    }

    // Spreads one full pool over one mean lifetime: 200 particles with a life of 4 give a rate of
    // 50.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    // Remembered before the base call replaces _batchNode; the old value decides below whether own
    // quads exist and which texture to take over.
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Drawing alone again, with the batch node's texture.
        if (allocMemory()) {
            initIndices();
            // Runs after the quads exist and before setupBuffers, so the first upload already
            // carries the texture coordinates. _batchNode has to be null by now for them to go to
            // the system's own quads.
            setTexture(oldBatch ? oldBatch->getTexture() : nullptr);
            setupBuffers();
        }
    } else if (!oldBatch) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas && _quads) {
            // Limits the copy to the slots left in the atlas: capacity 500 and index 450 leave
            // room for 50, even if the system has 100 quads.
            const int64_t room = atlas->getCapacity() - _atlasIndex;
            const int64_t count = std::min<int64_t>(std::min(_totalParticles, _allocatedParticles), room);
            if (count > 0 && _atlasIndex >= 0)
                std::memcpy(atlas->getQuads() + _atlasIndex, _quads,
                            static_cast<size_t>(count) * sizeof(V3F_C4B_T2F_Quad));
        }
        // Done only after the copy. From here on the null _quads also keeps postStep from
        // uploading.
        freeMemory();
        releaseBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const
{
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

} // namespace kite
