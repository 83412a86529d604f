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
// attribute arrays) changes through these functions only, so that a request for the state already
// set costs a comparison instead of a GL call. Main (GL) thread only.

// Forgets everything cached (except the active texture unit) and resets the director's matrix stacks.
void invalidateStateCache();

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

} // namespace GL
} // namespace kite
