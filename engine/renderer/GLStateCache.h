#pragma once

#include <cstdint>

namespace kite {
namespace GL {

// Bits of the vertex attribute arrays, by their fixed locations.
enum
{
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units whose bindings are remembered; binds on higher units always reach GL.
constexpr int MAX_CACHED_TEXTURE_UNITS = 16;

// Every cached state (program, blend factors, textures, active unit, vertex array object, enabled
// attribute arrays, depth, scissor, stencil and colour-write state) changes through these functions only, so that a
// request for the state already set costs a comparison instead of a GL call. Main (GL) thread only.

// Forgets everything cached (except the active texture unit) and resets the director's matrix stacks.
void invalidateStateCache();

// Entries of the cache, for code that changes GL state behind it.
enum : uint32_t
{
    STATE_PROGRAM = 1 << 0,
    // Every unit's bound texture and the active unit.
    STATE_TEXTURES = 1 << 1,
    STATE_BLEND = 1 << 2,
    STATE_VERTEX_ATTRIBS = 1 << 3,
    // Depth test and depth writes.
    STATE_DEPTH = 1 << 4,
    STATE_SCISSOR = 1 << 5,
    STATE_STENCIL = 1 << 6,
    STATE_COLOR_MASK = 1 << 7,
};

// Forgets the entries named (STATE_* bits), so that the next request of each reaches GL: for GL calls
// made past the cache, such as the script gl table's. Unlike invalidateStateCache it leaves the
// matrix stacks alone, so it is safe inside a frame.
void forgetState(uint32_t entries);

void useProgram(uint32_t program);
void deleteProgram(uint32_t program);

void blendFunc(uint32_t sfactor, uint32_t dfactor);
// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with those factors. Not cached.
void SetBlending(uint32_t sfactor, uint32_t dfactor);

void bindTexture2D(uint32_t textureId);
void bindTexture2DN(uint32_t textureUnit, uint32_t textureId);
// The same for any target (cube maps); the cache does not record the target.
void bindTextureN(uint32_t textureUnit, uint32_t textureId, uint32_t textureType);
void deleteTexture(uint32_t textureId);

// Does nothing without vertex array object support.
void bindVAO(uint32_t vaoId);

// Binds vertex array object 0, then enables exactly the attribute arrays whose bits are set.
void enableVertexAttribs(uint32_t flags);

void setProjectionMatrixDirty();

// Comparison functions and stencil operations, as GL numbers them.
enum : uint32_t
{
    COMPARE_NEVER = 0x0200,
    COMPARE_EQUAL = 0x0202,
    COMPARE_ALWAYS = 0x0207,
    STENCIL_OP_ZERO = 0,
    STENCIL_OP_KEEP = 0x1E00,
    STENCIL_OP_REPLACE = 0x1E01,
};

// The stencil test as a whole, for saving and restoring around a change.
struct StencilState
{
    bool enabled = false;
    uint32_t func = COMPARE_ALWAYS;
    int32_t ref = 0;
    uint32_t valueMask = ~0u;
    uint32_t fail = STENCIL_OP_KEEP;
    uint32_t depthFail = STENCIL_OP_KEEP;
    uint32_t depthPass = STENCIL_OP_KEEP;
    uint32_t writeMask = ~0u;
};

// Depth, scissor, stencil and colour-write state. Engine code changes it only through these setters,
// which skip what the cache knows is set already; after invalidateStateCache the next call of each
// reaches GL.
void enableDepthTest(bool enabled);
// Draws write depth only with the depth test on. True when it is on or unknown, or has been on since
// markDepthCleared: then the depth buffer may hold more than its clear value.
bool depthMayBeWritten();
void markDepthCleared();
void depthMask(bool write);
void enableScissorTest(bool enabled);
void enableStencilTest(bool enabled);
void stencilFunc(uint32_t func, int32_t ref, uint32_t valueMask);
void stencilOp(uint32_t fail, uint32_t depthFail, uint32_t depthPass);
void stencilMask(uint32_t writeMask);
void colorMask(bool red, bool green, bool blue, bool alpha);
void setStencilState(const StencilState& state);

// The same state as GL has it now, read from GL itself and taken over by the cache: what is saved to
// be restored later must be the real state, even when code outside the engine changed it.
bool isDepthTestEnabled();
bool isDepthWriteEnabled();
StencilState getStencilState();
// Red, green, blue, alpha.
void getColorMask(bool mask[4]);
// Of the frame buffer bound now.
int getStencilBits();

// Not cached: the GL view sets it too.
void viewport(int x, int y, int width, int height);

} // namespace GL
} // namespace kite
