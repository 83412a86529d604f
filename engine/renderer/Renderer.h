#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Types.h"
#include "renderer/RenderQueue.h"

namespace kite {

class CustomCommand;
class GroupCommandManager;
class Mat4;
class MeshCommand;
class QuadCommand;
class Ref;
class RenderCommand;
class Size;
class TrianglesCommand;

// The command-queue renderer. Nodes queue commands during the visit; render() sorts them, draws the
// sub-lists in a fixed order and merges neighbouring quads and triangles of one material into single
// draw calls through two shared vertex buffers. About 3.4 MB: allocate it once on the heap.
// Main (GL) thread only.
class Renderer
{
public:
    // Vertices in one batch; quads take four each.
    static constexpr int VBO_SIZE = 65536;
    // Indices in one batch: six per quad.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MAX_QUADS_PER_BATCH = VBO_SIZE / 4;
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;
    // Commands with this material id are never merged with the one before.
    static constexpr uint32_t MATERIAL_ID_DO_NOT_BATCH = 0;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the GL buffers (with a context current); nothing is drawn before.
    void initGLView();

    // Into the render queue on top of the group stack, until the end of render. The command is stamped
    // with this frame, so that its destructor finds it while it is queued.
    void addCommand(RenderCommand* command) { addCommand(command, _commandGroupStack.back()); }
    // Into that queue, whatever group is open: the frame's own queue is 0.
    void addCommand(RenderCommand* command, int renderQueueID)
    {
        command->_queuedFrame.frame = _frame;
        _renderGroups[static_cast<size_t>(renderQueueID)].push_back(command);
    }
    void pushGroup(int renderQueueID);
    // The default queue at the bottom of the stack is never popped.
    void popGroup();
    int createRenderQueue();

    void render();
    // True while render() draws: a command queued now may be dropped with the frame, undrawn.
    bool isRendering() const { return _rendering; }
    void clean();
    void clear();

    // Called by a command queued in that frame as it is destroyed: the renderer of that frame, if its
    // frame is still open, draws nothing in its place.
    static void forgetCommand(RenderCommand* command, uint32_t frame);
    // For a node destroyed while the frame draws, after its opening command ran and before its closing
    // command: close runs once, where that command is queued, in its place. close must not reach the node.
    // Nothing happens if the command is not queued in an open frame.
    static void closeInPlaceOf(RenderCommand* command, std::function<void()> close);

    void setClearColor(const Color4F& clearColor);
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a node of that size under that transform can show on the screen.
    bool checkVisibility(const Mat4& transform, const Size& size);

    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    int64_t getDrawnBatches() const { return _drawnBatches; }
    int64_t getDrawnVertices() const { return _drawnVertices; }
    // For everything that issues a draw call of its own.
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    const RenderQueue& getRenderQueue(int renderQueueID) const { return _renderGroups[renderQueueID]; }
    size_t getRenderQueueCount() const { return _renderGroups.size(); }

    // For memory that a command queued in the frame being drawn may point at (quads, vertices,
    // indices, an atlas): a script run by the draw may replace it, and the frame must then draw the
    // old contents, not freed memory. While a renderer draws, the memory is let go once its frame is
    // drawn; otherwise at once.
    static void disposeAfterDraw(void* block, void (*dispose)(void*));
    // A block from malloc.
    static void freeAfterDraw(void* block);
    static void releaseAfterDraw(Ref* object);
    // realloc, except that while a frame is drawn the block always moves and the old one stays
    // readable until the frame is drawn. On failure block is left as it was.
    static void* reallocAfterDraw(void* block, size_t oldBytes, size_t newBytes);

protected:
    // Neighbouring quads in the quad batch that share one material: the first command's material is
    // used for all of them. Kept as the commands are copied, so drawing does not read them again.
    struct QuadDraw
    {
        QuadCommand* command;
        int64_t quads;
        uint32_t materialID;
    };

    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();
    void mapBuffers();
    void uploadVertices(uint32_t buffer, const V3F_C4B_T2F* vertices, int64_t count);
    // Binds a buffer already holding the vertices, as uploadVertices leaves it.
    void bindUploadedVertices(uint32_t buffer);

    void visitRenderQueue(size_t queueID);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    // What processQuadCommand does for a lone quad that joins the open batch, the case of nearly every
    // sprite; answers false, having done nothing, for any other case.
    bool batchSingleQuad(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    void processMeshCommand(MeshCommand* command);
    void endMeshBatch();
    void setDepthStateFor2D();
    // Copies quads [first, first + count) of the command into the batch after what it holds.
    void batchQuads(QuadCommand* command, int64_t first, int64_t count);
    void fillQuads(const QuadCommand* command, int64_t first, int64_t count);
    void fillVerticesAndIndices(const TrianglesCommand* command);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    void drawElements(int64_t start, int64_t count);
    void flush();
    void flush2D();
    // The renderer inside render(), if any.
    static Renderer* drawingRenderer();
    // Lets go of what disposeAfterDraw kept for the frame just drawn.
    void disposeDrawn();

    Color4F _clearColor = Color4F::BLACK;
    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    uint32_t _lastMaterialID = 0;
    std::vector<TrianglesCommand*> _batchedCommands;
    std::vector<QuadDraw> _batchQuadCommands;
    // The first command of the open mesh batch; it ends the batch.
    MeshCommand* _lastBatchedMeshCommand = nullptr;

    V3F_C4B_T2F _verts[VBO_SIZE];
    unsigned short _indices[INDEX_VBO_SIZE];
    uint32_t _buffersVAO = 0;
    uint32_t _buffersVBO[2] = {0, 0};
    int64_t _filledVertex = 0;
    int64_t _filledIndex = 0;

    V3F_C4B_T2F _quadVerts[VBO_SIZE];
    unsigned short _quadIndices[INDEX_VBO_SIZE];
    uint32_t _quadVAO = 0;
    uint32_t _quadbuffersVBO[2] = {0, 0};
    int64_t _numberQuads = 0;
    // The quad buffer in GL holds the first _quadVertsInGL vertices of _quadVerts as they are now, unless
    // a fill since the last draw wrote different ones: an unchanged batch is drawn without an upload.
    int64_t _quadVertsInGL = 0;
    bool _quadVertsChanged = true;

    bool _glViewAssigned = false;
    // How the buffers were made: with vertex array objects, and written through a mapping.
    bool _useVAO = false;
    bool _useMapBuffer = false;

    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isDepthTestFor2D = false;
    bool _rendering = false;
    GroupCommandManager* _groupCommandManager = nullptr;
    // What disposeAfterDraw and closeInPlaceOf keep until the frame being drawn is done.
    struct Disposal
    {
        void* block;
        void (*dispose)(void*);
    };
    std::vector<Disposal> _afterDraw;

    // The open frame: a number no other live renderer's frame has, taken anew at every clean.
    uint32_t _frame = 0;
    // The renderers alive, linked through this field, for forgetCommand.
    Renderer* _nextAlive = nullptr;
};

} // namespace kite
