#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Configuration.h"
#include "base/Log.h"
#include "base/Prefetch.h"
#include "base/Ref.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "renderer/GLExtensions.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Visibility.h"

namespace kite {

namespace {

constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

void setVertexPointers()
{
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

#if defined(__SSE2__)

// A model-view matrix applied to vertices four lanes at a time. Each lane computes
// m[i]·x + m[4 + i]·y + m[8 + i]·z + m[12 + i] in that order, as the scalar form does, so the
// positions are the same to the bit.
struct VertexTransform
{
    explicit VertexTransform(const Mat4& modelView)
        : c0(_mm_loadu_ps(&modelView.m[0])), c1(_mm_loadu_ps(&modelView.m[4])), c2(_mm_loadu_ps(&modelView.m[8])),
          c3(_mm_loadu_ps(&modelView.m[12]))
    {
    }

    // The first 16 bytes of the transformed vertex: its position, then in's colour.
    __m128 positionAndColour(const V3F_C4B_T2F& in) const
    {
        const __m128 v = _mm_loadu_ps(&in.vertices.x);
        const __m128 p =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, splat<0x00>(v)), _mm_mul_ps(c1, splat<0x55>(v))),
                                  _mm_mul_ps(c2, splat<0xAA>(v))),
                       c3);
        // (p.z, v.z, p.w, colour), then (p.x, p.y, p.z, colour): shuffles move the colour's bits unchanged.
        const __m128 zAndColour = _mm_unpackhi_ps(p, v);
        return _mm_shuffle_ps(p, zAndColour, _MM_SHUFFLE(3, 0, 1, 0));
    }

    // One lane of v in all four. The integer shuffle leaves v in its register, which saves a copy per lane.
    template <int lanes> static __m128 splat(__m128 v)
    {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), lanes));
    }

    static __m128i texCoords(const V3F_C4B_T2F& vertex)
    {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&vertex.texCoords));
    }

    // out becomes in with its position replaced by modelView × (x, y, z, 1).
    void apply(const V3F_C4B_T2F& in, V3F_C4B_T2F& out) const
    {
        _mm_storeu_ps(&out.vertices.x, positionAndColour(in));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out.texCoords), texCoords(in));
    }

    // Whether apply(in, out) would leave out's bytes as they are.
    bool matches(const V3F_C4B_T2F& in, const V3F_C4B_T2F& out) const
    {
        const __m128i head = _mm_cmpeq_epi32(_mm_castps_si128(positionAndColour(in)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(&out.vertices.x)));
        const __m128i tail = _mm_cmpeq_epi32(texCoords(in), texCoords(out));
        return _mm_movemask_epi8(_mm_and_si128(head, tail)) == 0xFFFF;
    }

    // The four corners of a quad, as apply does them one at a time.
    void applyQuad(const V3F_C4B_T2F* in, V3F_C4B_T2F* out) const
    {
        apply(in[0], out[0]);
        apply(in[1], out[1]);
        apply(in[2], out[2]);
        apply(in[3], out[3]);
    }

    // Whether applyQuad(in, out) would leave out's bytes as they are.
    bool matchesQuad(const V3F_C4B_T2F* in, const V3F_C4B_T2F* out) const
    {
        __m128i equal = _mm_set1_epi32(-1);
        for (int k = 0; k < 4; ++k) {
            const __m128i head = _mm_cmpeq_epi32(_mm_castps_si128(positionAndColour(in[k])),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(&out[k].vertices.x)));
            const __m128i tail = _mm_cmpeq_epi32(texCoords(in[k]), texCoords(out[k]));
            equal = _mm_and_si128(equal, _mm_and_si128(head, tail));
        }
        return _mm_movemask_epi8(equal) == 0xFFFF;
    }

    __m128 c0, c1, c2, c3;
};

#else

// The rows of a model-view matrix that place a vertex, held in locals so that writing vertices does not
// make the compiler read the matrix again.
struct VertexTransform
{
    explicit VertexTransform(const Mat4& modelView)
        : m0(modelView.m[0]), m1(modelView.m[1]), m2(modelView.m[2]), m4(modelView.m[4]), m5(modelView.m[5]),
          m6(modelView.m[6]), m8(modelView.m[8]), m9(modelView.m[9]), m10(modelView.m[10]), m12(modelView.m[12]),
          m13(modelView.m[13]), m14(modelView.m[14])
    {
    }

    // The position of out becomes modelView × (x, y, z, 1); colour and texture coordinate are copied.
    void apply(const V3F_C4B_T2F& in, V3F_C4B_T2F& out) const
    {
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        const float z = in.vertices.z;
        out.vertices.x = m0 * x + m4 * y + m8 * z + m12;
        out.vertices.y = m1 * x + m5 * y + m9 * z + m13;
        out.vertices.z = m2 * x + m6 * y + m10 * z + m14;
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }

    bool matches(const V3F_C4B_T2F& in, const V3F_C4B_T2F& out) const
    {
        V3F_C4B_T2F vertex;
        apply(in, vertex);
        return std::memcmp(&vertex, &out, sizeof vertex) == 0;
    }

    void applyQuad(const V3F_C4B_T2F* in, V3F_C4B_T2F* out) const
    {
        for (int k = 0; k < 4; ++k)
            apply(in[k], out[k]);
    }

    bool matchesQuad(const V3F_C4B_T2F* in, const V3F_C4B_T2F* out) const
    {
        for (int k = 0; k < 4; ++k)
            if (!matches(in[k], out[k]))
                return false;
        return true;
    }

    float m0, m1, m2, m4, m5, m6, m8, m9, m10, m12, m13, m14;
};

#endif

// Two stages: a command's own lines far ahead, then, once they are in, the quads it points at.
constexpr size_t kCommandPrefetchAhead = 16;
constexpr size_t kQuadPrefetchAhead = 8;

inline void prefetchQuads(const RenderCommand* command)
{
    if (command->getType() != RenderCommand::Type::QUAD_COMMAND)
        return;
    if (const V3F_C4B_T2F_Quad* first = static_cast<const QuadCommand*>(command)->getQuads())
        prefetchLines(first, sizeof(V3F_C4B_T2F_Quad));
}

// Stands in the queue for a command destroyed while queued; its unknown type draws nothing.
RenderCommand gForgottenCommand;

// Trivially destructible, so that commands destroyed during static destruction still read them.
Renderer* gAliveRenderers = nullptr;
uint32_t gLastFrame = 0;

uint32_t nextFrame()
{
    // 0 marks a command never queued.
    if (++gLastFrame == 0)
        ++gLastFrame;
    return gLastFrame;
}

} // namespace

Renderer::Renderer() : _indices{}, _quadIndices{}
{
    _frame = nextFrame();
    _nextAlive = gAliveRenderers;
    gAliveRenderers = this;
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _groupCommandManager = new (std::nothrow) GroupCommandManager(this);
    _batchedCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
}

Renderer::~Renderer()
{
    for (Renderer** link = &gAliveRenderers; *link; link = &(*link)->_nextAlive) {
        if (*link == this) {
            *link = _nextAlive;
            break;
        }
    }
    _renderGroups.clear();
    disposeDrawn();
    if (_groupCommandManager)
        _groupCommandManager->release();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        glDeleteBuffers(2, _quadbuffersVBO);
        if (_useVAO) {
            GLExtensions::deleteVertexArrays(1, &_buffersVAO);
            GLExtensions::deleteVertexArrays(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView()
{
    for (int i = 0; i < MAX_QUADS_PER_BATCH; ++i) {
        const auto first = static_cast<unsigned short>(i * 4);
        unsigned short* six = &_quadIndices[i * 6];
        six[0] = first;
        six[1] = first + 1;
        six[2] = first + 2;
        six[3] = first + 3;
        six[4] = first + 2;
        six[5] = first + 1;
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer()
{
    _quadVertsInGL = 0;
    Configuration* conf = Configuration::getInstance();
    _useVAO = conf->supportsShareableVAO();
    _useMapBuffer = conf->supportsMapBuffer();
    if (_useVAO)
        setupVBOAndVAO();
    else
        setupVBO();
}

void Renderer::setupVBOAndVAO()
{
    struct Batch
    {
        uint32_t* vao;
        uint32_t* buffers;
        const V3F_C4B_T2F* vertices;
        const unsigned short* indices;
    };
    const Batch batches[] = {{&_buffersVAO, _buffersVBO, _verts, _indices},
                             {&_quadVAO, _quadbuffersVBO, _quadVerts, _quadIndices}};
    for (const Batch& batch : batches) {
        GLExtensions::genVertexArrays(1, batch.vao);
        GL::bindVAO(*batch.vao);
        glGenBuffers(2, batch.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, batch.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), batch.vertices, GL_DYNAMIC_DRAW);
        for (GLuint attribute :
             {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR, GLProgram::VERTEX_ATTRIB_TEX_COORD})
            glEnableVertexAttribArray(attribute);
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), batch.indices, GL_STATIC_DRAW);
    }
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO()
{
    glGenBuffers(2, _buffersVBO);
    glGenBuffers(2, _quadbuffersVBO);
    mapBuffers();
}

void Renderer::mapBuffers()
{
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), _verts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), _quadVerts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    if (_commandGroupStack.size() > 1)
        _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    if (_glViewAssigned) {
        _rendering = true;
        for (RenderQueue& queue : _renderGroups)
            queue.sort();
        visitRenderQueue(0);
        _rendering = false;
    }
    clean();
    if (!_afterDraw.empty())
        disposeDrawn();
}

void Renderer::clean()
{
    _frame = nextFrame();
    for (RenderQueue& queue : _renderGroups)
        queue.clear();
    _batchedCommands.clear();
    _batchQuadCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::forgetCommand(RenderCommand* command, uint32_t frame)
{
    // Rare: only a command destroyed in the frame that queued it gets here. Its slots are overwritten,
    // not erased, so a draw walking the list meanwhile keeps its place. Nothing that batches commands
    // holds one while a script can run (every custom command flushes first).
    for (Renderer* renderer = gAliveRenderers; renderer; renderer = renderer->_nextAlive) {
        if (renderer->_frame != frame)
            continue;
        for (RenderQueue& queue : renderer->_renderGroups)
            queue.replace(command, &gForgottenCommand);
    }
}

void Renderer::closeInPlaceOf(RenderCommand* command, std::function<void()> close)
{
    for (Renderer* renderer = gAliveRenderers; renderer; renderer = renderer->_nextAlive) {
        if (renderer->_frame != command->_queuedFrame.frame)
            continue;
        auto* closer = new CustomCommand();
        // Once: a node drawn twice in the frame has its closing command queued in two places.
        closer->func = [close = std::move(close), closed = false]() mutable {
            if (closed)
                return;
            closed = true;
            close();
        };
        for (RenderQueue& queue : renderer->_renderGroups)
            queue.replace(command, closer);
        // Goes once this renderer's queues are drawn and emptied.
        renderer->_afterDraw.push_back({closer, [](void* done) { delete static_cast<CustomCommand*>(done); }});
        return;
    }
}

void Renderer::clear()
{
    // A depth buffer nothing wrote since its last clear still holds the clear value: clearing it again
    // costs the rasteriser a pass over every tile for nothing.
    if (!GL::depthMayBeWritten()) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    GL::depthMask(true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL::depthMask(false);
    GL::markDepthCleared();
}

void Renderer::setClearColor(const Color4F& clearColor)
{
    _clearColor = clearColor;
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
}

void Renderer::setDepthTest(bool enable)
{
    if (enable) {
        glClearDepthf(1.0f);
        GL::enableDepthTest(true);
        glDepthFunc(GL_LEQUAL);
    } else {
        GL::enableDepthTest(false);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::setDepthStateFor2D()
{
    GL::enableDepthTest(_isDepthTestFor2D);
    GL::depthMask(_isDepthTestFor2D);
}

void Renderer::visitRenderQueue(size_t queueID)
{
    _renderGroups[queueID].saveRenderState();

    // Each non-empty sub-list sets its depth state, draws, and flushes what it batched.
    auto drawList = [this, queueID](RenderQueue::QUEUE_GROUP group, auto&& setDepthState) {
        const std::vector<RenderCommand*>* commands = &_renderGroups[queueID].getSubQueue(group);
        if (commands->empty())
            return;
        setDepthState();
        // The commands live in their nodes, spread over the heap, and were last touched in the visit:
        // fetching a few ahead hides most of the misses on a quad command and its quads.
        const size_t count = commands->size();
        for (size_t i = 0; i < count; ++i) {
            if (i + kCommandPrefetchAhead < count)
                prefetchLines((*commands)[i + kCommandPrefetchAhead], sizeof(QuadCommand));
            if (i + kQuadPrefetchAhead < count)
                prefetchQuads((*commands)[i + kQuadPrefetchAhead]);
            // Quads are nearly every command of a large scene: they skip the dispatch.
            RenderCommand* command = (*commands)[i];
            if (command->getType() == RenderCommand::Type::QUAD_COMMAND) {
                auto* quadCommand = static_cast<QuadCommand*>(command);
                if (!batchSingleQuad(quadCommand))
                    processQuadCommand(quadCommand);
            } else {
                processRenderCommand(command);
                // A script the command ran may have made a render queue, and so moved every queue.
                commands = &_renderGroups[queueID].getSubQueue(group);
            }
        }
        flush();
    };
    drawList(RenderQueue::GLOBALZ_NEG, [this] { setDepthStateFor2D(); });
    drawList(RenderQueue::OPAQUE_3D, [] {
        GL::depthMask(true);
        GL::enableDepthTest(true);
    });
    drawList(RenderQueue::TRANSPARENT_3D, [] {
        GL::enableDepthTest(true);
        GL::depthMask(false);
    });
    drawList(RenderQueue::GLOBALZ_ZERO, [this] { setDepthStateFor2D(); });
    // The positive list keeps whatever depth state the lists before it left.
    drawList(RenderQueue::GLOBALZ_POS, [] {});

    _renderGroups[queueID].restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        flush();
        visitRenderQueue(static_cast<size_t>(static_cast<GroupCommand*>(command)->getRenderQueueID()));
        break;
    default:
        break;
    }
}

__attribute__((always_inline)) inline void Renderer::fillQuads(const QuadCommand* command, int64_t firstQuad,
                                                               int64_t count)
{
    const VertexTransform transform(command->getModelView());
    const V3F_C4B_T2F* source = &command->getQuads()[firstQuad].tl;
    const int64_t first = _numberQuads * 4;
    V3F_C4B_T2F* target = &_quadVerts[first];
    if (count == 1) {
        // Most commands are one sprite's quad: its four corners compared and written unrolled.
        if (_quadVertsChanged || first + 4 > _quadVertsInGL || !transform.matchesQuad(source, target)) {
            _quadVertsChanged = true;
            transform.applyQuad(source, target);
        }
        _numberQuads += 1;
        return;
    }
    const int64_t vertices = count * 4;
    int64_t i = 0;
    if (!_quadVertsChanged) {
        // Compared bit for bit with what GL holds until the first difference.
        const int64_t comparable = std::min(vertices, std::max<int64_t>(_quadVertsInGL - first, 0));
        while (i < comparable && transform.matches(source[i], target[i]))
            ++i;
        if (i < vertices)
            _quadVertsChanged = true;
    }
    for (; i < vertices; ++i)
        transform.apply(source[i], target[i]);
    _numberQuads += count;
}

__attribute__((always_inline)) inline void Renderer::batchQuads(QuadCommand* command, int64_t first, int64_t count)
{
    // Nothing runs between filling and drawing a batch, so the id read now is the one drawing would read.
    const uint32_t materialID = command->getMaterialID();
    if (materialID != MATERIAL_ID_DO_NOT_BATCH && !_batchQuadCommands.empty() &&
        _batchQuadCommands.back().materialID == materialID)
        _batchQuadCommands.back().quads += count;
    else
        _batchQuadCommands.push_back({command, count, materialID});
    fillQuads(command, first, count);
}

__attribute__((always_inline)) inline bool Renderer::batchSingleQuad(QuadCommand* command)
{
    if (command->getQuadCount() != 1 || !command->getQuads() || command->isSkipBatching() || _lastBatchedMeshCommand ||
        _filledIndex > 0 || _numberQuads >= MAX_QUADS_PER_BATCH)
        return false;
    batchQuads(command, 0, 1);
    return true;
}

void Renderer::processQuadCommand(QuadCommand* command)
{
    endMeshBatch();
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }

    const int64_t count = command->getQuadCount();
    if (count < 0 || (count > 0 && !command->getQuads()))
        return;

    if (count <= MAX_QUADS_PER_BATCH) {
        if (command->isSkipBatching() || (_numberQuads + count) * 4 > VBO_SIZE)
            drawBatchedQuads();
        batchQuads(command, 0, count);
    } else {
        // More quads than a whole batch holds: drawn in runs of a full batch each.
        drawBatchedQuads();
        for (int64_t first = 0; first < count; first += MAX_QUADS_PER_BATCH) {
            if (_numberQuads > 0)
                drawBatchedQuads();
            batchQuads(command, first, std::min<int64_t>(count - first, MAX_QUADS_PER_BATCH));
        }
    }

    if (command->isSkipBatching())
        drawBatchedQuads();
}

void Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    endMeshBatch();
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }

    const int64_t vertices = command->getVertexCount();
    const int64_t indices = command->getIndexCount();
    if (vertices < 0 || indices < 0 || (vertices > 0 && !command->getVertices()) ||
        (indices > 0 && !command->getIndices()))
        return;
    if (vertices > VBO_SIZE || indices > INDEX_VBO_SIZE) {
        // Its indices may point anywhere among its vertices, so it cannot be cut into batches.
        log("Renderer: a triangles command of %lld vertices and %lld indices is larger than one batch "
            "(%d vertices, %d indices); it is not drawn",
            static_cast<long long>(vertices), static_cast<long long>(indices), VBO_SIZE, INDEX_VBO_SIZE);
        return;
    }

    if (command->isSkipBatching() || _filledVertex + vertices > VBO_SIZE || _filledIndex + indices > INDEX_VBO_SIZE)
        drawBatchedTriangles();
    _batchedCommands.push_back(command);
    fillVerticesAndIndices(command);
    if (command->isSkipBatching())
        drawBatchedTriangles();
}

void Renderer::processMeshCommand(MeshCommand* command)
{
    flush2D();
    if (command->isSkipBatching()) {
        endMeshBatch();
        command->execute();
    } else if (!_lastBatchedMeshCommand) {
        command->preBatchDraw();
        command->batchDraw();
        _lastBatchedMeshCommand = command;
    } else if (_lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
    } else {
        endMeshBatch();
        command->preBatchDraw();
        command->batchDraw();
        _lastBatchedMeshCommand = command;
    }
}

void Renderer::endMeshBatch()
{
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const VertexTransform transform(command->getModelView());
    const V3F_C4B_T2F* source = command->getVertices();
    V3F_C4B_T2F* target = &_verts[_filledVertex];
    const int64_t vertices = command->getVertexCount();
    for (int64_t i = 0; i < vertices; ++i)
        transform.apply(source[i], target[i]);

    const unsigned short* indices = command->getIndices();
    const int64_t count = command->getIndexCount();
    for (int64_t i = 0; i < count; ++i)
        _indices[_filledIndex + i] = static_cast<unsigned short>(_filledVertex + indices[i]);

    _filledVertex += vertices;
    _filledIndex += count;
}

void Renderer::uploadVertices(uint32_t buffer, const V3F_C4B_T2F* vertices, int64_t count)
{
    const auto bytes = static_cast<GLsizeiptr>(count * static_cast<int64_t>(sizeof(V3F_C4B_T2F)));
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (_useVAO) {
        if (_useMapBuffer) {
            // Orphaning the old storage lets the driver keep drawing from it while we write the new one.
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            void* mapped = GLExtensions::mapBufferWriteOnly(GL_ARRAY_BUFFER);
            bool written = false;
            if (mapped) {
                std::memcpy(mapped, vertices, static_cast<size_t>(bytes));
                written = GLExtensions::unmapBuffer(GL_ARRAY_BUFFER);
            }
            if (!written)
                glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
        } else {
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers();
    }
}

void Renderer::bindUploadedVertices(uint32_t buffer)
{
    if (_useVAO)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    setVertexPointers();
}

void Renderer::drawElements(int64_t start, int64_t count)
{
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(unsigned short)));
    _drawnBatches += 1;
    _drawnVertices += count;
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads <= 0 || _batchQuadCommands.empty())
        return;

    if (_useVAO)
        GL::bindVAO(_quadVAO);
    const int64_t vertexCount = _numberQuads * 4;
    if (_quadVertsChanged || vertexCount > _quadVertsInGL) {
        uploadVertices(_quadbuffersVBO[0], _quadVerts, vertexCount);
        _quadVertsInGL = vertexCount;
    } else {
        bindUploadedVertices(_quadbuffersVBO[0]);
    }
    _quadVertsChanged = false;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);

    int64_t start = 0;
    int64_t pending = 0;
    for (const QuadDraw& draw : _batchQuadCommands) {
        if (draw.materialID == MATERIAL_ID_DO_NOT_BATCH || draw.materialID != _lastMaterialID) {
            if (pending > 0) {
                drawElements(start, pending);
                start += pending;
                pending = 0;
            }
            draw.command->useMaterial();
            _lastMaterialID = draw.materialID;
        }
        pending += draw.quads * 6;
    }
    if (pending > 0)
        drawElements(start, pending);

    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty()) {
        // Nothing to draw, but vertices without indices (or the reverse) must not pile up past the buffers.
        _batchedCommands.clear();
        _filledVertex = 0;
        _filledIndex = 0;
        return;
    }

    if (_useVAO)
        GL::bindVAO(_buffersVAO);
    uploadVertices(_buffersVBO[0], _verts, _filledVertex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_filledIndex * sizeof(unsigned short)), _indices,
                 GL_STATIC_DRAW);

    int64_t start = 0;
    int64_t pending = 0;
    for (const TrianglesCommand* command : _batchedCommands) {
        const uint32_t materialID = command->getMaterialID();
        if (materialID == MATERIAL_ID_DO_NOT_BATCH || materialID != _lastMaterialID) {
            if (pending > 0) {
                drawElements(start, pending);
                start += pending;
                pending = 0;
            }
            command->useMaterial();
            _lastMaterialID = materialID;
        }
        pending += command->getIndexCount();
    }
    if (pending > 0)
        drawElements(start, pending);

    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::flush2D()
{
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flush()
{
    flush2D();
    endMeshBatch();
}

Renderer* Renderer::drawingRenderer()
{
    for (Renderer* renderer = gAliveRenderers; renderer; renderer = renderer->_nextAlive)
        if (renderer->_rendering)
            return renderer;
    return nullptr;
}

void Renderer::disposeAfterDraw(void* block, void (*dispose)(void*))
{
    if (!block)
        return;
    if (Renderer* renderer = drawingRenderer())
        renderer->_afterDraw.push_back({block, dispose});
    else
        dispose(block);
}

void Renderer::freeAfterDraw(void* block)
{
    disposeAfterDraw(block, std::free);
}

void Renderer::releaseAfterDraw(Ref* object)
{
    disposeAfterDraw(object, [](void* ref) { static_cast<Ref*>(ref)->release(); });
}

void* Renderer::reallocAfterDraw(void* block, size_t oldBytes, size_t newBytes)
{
    if (!block || !drawingRenderer())
        return std::realloc(block, newBytes);
    void* moved = std::malloc(newBytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(oldBytes, newBytes));
    freeAfterDraw(block);
    return moved;
}

void Renderer::disposeDrawn()
{
    // Taken out first, so that whatever a release sets off finds an empty list.
    std::vector<Disposal> drawn;
    drawn.swap(_afterDraw);
    for (const Disposal& disposal : drawn)
        disposal.dispose(disposal.block);
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    return ktCheckVisibility(transform, size);
}

} // namespace kite
