/*
 * Remembers the GL state last requested and calls GL only when a new request differs from it. A
 * caching setter compares the wanted value with the file-level variables, records it and then
 * makes the GL call, while SetBlending and viewport go straight to GL. Code that changes GL by
 * other means has to call forgetState afterwards, or a later request may be skipped on the
 * strength of an outdated record. The getters for depth, stencil and colour writes work the other
 * way round: they ask GL and overwrite the record with the answer.
 */
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "base/Configuration.h"
#include "renderer/RenderHost.h"
#include "renderer/GLExtensions.h"

namespace kite {
namespace GL {

namespace {

// Matches no real request. Zero could not serve here, because 0 is itself a valid program, texture
// name and blend factor (GL_ZERO).
constexpr uint32_t kNone = static_cast<uint32_t>(-1);
constexpr int kMaxAttributes = 16;

uint32_t s_currentShaderProgram = kNone;
uint32_t s_currentBoundTexture[MAX_CACHED_TEXTURE_UNITS] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                            kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
GLenum s_blendingSource = kNone;
GLenum s_blendingDest = kNone;
GLenum s_activeTexture = kNone;
uint32_t s_attributeFlags = 0;
// False after GL calls past the cache: then every attribute array is set on the next request.
bool s_attributeFlagsKnown = true;
uint32_t s_VAO = 0;

// The header spells out these GL numbers itself, and the setters hand them to GL untranslated, so
// a mismatch has to stop the build.
static_assert(COMPARE_NEVER == GL_NEVER && COMPARE_EQUAL == GL_EQUAL && COMPARE_ALWAYS == GL_ALWAYS);
static_assert(STENCIL_OP_ZERO == GL_ZERO && STENCIL_OP_KEEP == GL_KEEP && STENCIL_OP_REPLACE == GL_REPLACE);

// A switch the cache may not know: after an invalidation the next request always reaches GL.
enum class Known : int8_t
{
    UNKNOWN,
    OFF,
    ON,
};

Known known(bool on)
{
    return on ? Known::ON : Known::OFF;
}

// The defaults mean that nothing is known, so assigning a fresh object forgets all of it at once.
// The values in stencil and colorMask count only while their Known flag is set.
struct FixedFunctionState
{
    Known depthTest = Known::UNKNOWN;
    Known depthWrite = Known::UNKNOWN;
    Known scissorTest = Known::UNKNOWN;
    Known stencilTest = Known::UNKNOWN;
    // Which parts of stencil (its enabled flag aside, kept in stencilTest) are known.
    bool stencilFuncKnown = false;
    bool stencilOpKnown = false;
    bool stencilWriteMaskKnown = false;
    bool colorMaskKnown = false;
    StencilState stencil;
    bool colorMask[4] = {true, true, true, true};
};

FixedFunctionState s_fixed;
// Whether the depth test may have been on since the last markDepthCleared: only then can a draw have
// written depth. True at start, since nothing is known of the buffer yet.
bool s_depthTestUsed = true;

// UNKNOWN equals neither ON nor OFF, so the first request after forgetting passes the comparison
// and reaches GL.
void setCapability(Known& cached, GLenum capability, bool enabled)
{
    const Known wanted = known(enabled);
    if (cached == wanted)
        return;
    cached = wanted;
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

bool readCapability(Known& cached, GLenum capability)
{
    const bool enabled = glIsEnabled(capability) == GL_TRUE;
    cached = known(enabled);
    return enabled;
}

// Unit 3, for example, becomes GL_TEXTURE0 + 3, which is GL_TEXTURE3. With kNone recorded, the
// next call switches whatever the unit.
void activeTextureUnit(uint32_t textureUnit)
{
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (s_activeTexture != unit) {
        s_activeTexture = unit;
        glActiveTexture(unit);
    }
}

} // namespace

void invalidateStateCache()
{
    // A director made just for this would have fresh stacks anyway.
    if (RenderHost* host = RenderHost::peek())
        host->resetMatrixStack();
    s_attributeFlags = 0;
    s_attributeFlagsKnown = true;
    s_currentShaderProgram = kNone;
    for (uint32_t& texture : s_currentBoundTexture)
        texture = kNone;
    s_blendingSource = kNone;
    s_blendingDest = kNone;
    s_VAO = 0;
    s_fixed = FixedFunctionState();
    // Kept outside s_fixed, so it needs its own reset. With the depth buffer's contents unknown,
    // true is the cautious answer.
    s_depthTestUsed = true;
}

// The bits combine: STATE_DEPTH | STATE_SCISSOR forgets those two groups and leaves, say, the
// current program remembered.
void forgetState(uint32_t entries)
{
    if (entries & STATE_PROGRAM)
        s_currentShaderProgram = kNone;
    if (entries & STATE_TEXTURES) {
        for (uint32_t& texture : s_currentBoundTexture)
            texture = kNone;
        // If outside code moved the active unit and the old value stayed here, activeTextureUnit
        // could skip its switch and the next bind would land on the wrong unit.
        s_activeTexture = kNone;
    }
    if (entries & STATE_BLEND) {
        s_blendingSource = kNone;
        s_blendingDest = kNone;
    }
    if (entries & STATE_VERTEX_ATTRIBS)
        s_attributeFlagsKnown = false;
    if (entries & STATE_DEPTH) {
        // Outside code may have turned the test on and drawn, so the depth buffer can no longer be
        // taken as cleared.
        s_depthTestUsed = true;
        s_fixed.depthTest = Known::UNKNOWN;
        s_fixed.depthWrite = Known::UNKNOWN;
    }
    if (entries & STATE_SCISSOR)
        s_fixed.scissorTest = Known::UNKNOWN;
    if (entries & STATE_STENCIL) {
        s_fixed.stencilTest = Known::UNKNOWN;
        s_fixed.stencilFuncKnown = false;
        s_fixed.stencilOpKnown = false;
        s_fixed.stencilWriteMaskKnown = false;
    }
    if (entries & STATE_COLOR_MASK)
        s_fixed.colorMaskKnown = false;
}

void useProgram(uint32_t program)
{
    if (program != s_currentShaderProgram) {
        s_currentShaderProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(uint32_t program)
{
    // GL may give a deleted name to a new program. If the old number stayed recorded, useProgram
    // would skip the call for the new one.
    if (program == s_currentShaderProgram)
        s_currentShaderProgram = kNone;
    glDeleteProgram(program);
}

void blendFunc(uint32_t sfactor, uint32_t dfactor)
{
    if (sfactor != s_blendingSource || dfactor != s_blendingDest) {
        s_blendingSource = sfactor;
        s_blendingDest = dfactor;
        SetBlending(sfactor, dfactor);
    }
}

void SetBlending(uint32_t sfactor, uint32_t dfactor)
{
    // Source times one plus destination times zero is just the source, so switching blending off
    // gives the same picture.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(uint32_t textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(uint32_t textureUnit, uint32_t textureId)
{
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(uint32_t textureUnit, uint32_t textureId, uint32_t textureType)
{
    // Units 0 to 15 have an entry in the array. Unit 16 and above would index past its end, so
    // they bind without being recorded.
    if (textureUnit >= static_cast<uint32_t>(MAX_CACHED_TEXTURE_UNITS)) {
        activeTextureUnit(textureUnit);
        glBindTexture(textureType, textureId);
        return;
    }
    // A hit returns without touching the active unit. With texture 5 on unit 0 and texture 7 then
    // bound on unit 1, asking for 5 on unit 0 again leaves unit 1 active.
    if (s_currentBoundTexture[textureUnit] != textureId) {
        s_currentBoundTexture[textureUnit] = textureId;
        activeTextureUnit(textureUnit);
        glBindTexture(textureType, textureId);
    }
}

void deleteTexture(uint32_t textureId)
{
    // The texture may be bound on several units, so all entries are searched. GL can reuse the
    // name, and a stale entry would make the bind of the new texture look already done.
    for (uint32_t& texture : s_currentBoundTexture) {
        if (texture == textureId)
            texture = kNone;
    }
    const GLuint name = textureId;
    glDeleteTextures(1, &name);
}

void bindVAO(uint32_t vaoId)
{
    Configuration* conf = Configuration::getInstance();
    // Without support nothing is recorded either, so s_VAO keeps its value.
    if (conf && conf->supportsShareableVAO() && s_VAO != vaoId) {
        s_VAO = vaoId;
        GLExtensions::bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // Enabled arrays belong to the bound vertex array object, and s_attributeFlags describes
    // object 0, so that one has to be bound before the comparison.
    bindVAO(0);
    for (int i = 0; i < kMaxAttributes; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        // Going from flags 7 to 1 disables arrays 1 and 2 and leaves array 0 alone. While the
        // flags are unknown, all 16 arrays are set explicitly.
        if (!s_attributeFlagsKnown || enabled != ((s_attributeFlags & bit) != 0)) {
            if (enabled)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    }
    s_attributeFlags = flags;
    s_attributeFlagsKnown = true;
}

void setProjectionMatrixDirty() {}

void enableDepthTest(bool enabled)
{
    // Set even when the test is already on and setCapability skips the call, since draws after the
    // last clear can write depth again. Turning the test off does not reset it: what was written
    // stays in the buffer.
    if (enabled)
        s_depthTestUsed = true;
    setCapability(s_fixed.depthTest, GL_DEPTH_TEST, enabled);
}

bool depthMayBeWritten()
{
    // The second condition covers a test left on across a clear: markDepthCleared has reset the
    // flag, but the next draw may write depth without a new enableDepthTest call.
    return s_depthTestUsed || s_fixed.depthTest != Known::OFF;
}

void markDepthCleared()
{
    s_depthTestUsed = false;
}

void depthMask(bool write)
{
    const Known wanted = known(write);
    if (s_fixed.depthWrite != wanted) {
        s_fixed.depthWrite = wanted;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
}

void enableScissorTest(bool enabled)
{
    setCapability(s_fixed.scissorTest, GL_SCISSOR_TEST, enabled);
}

void enableStencilTest(bool enabled)
{
    setCapability(s_fixed.stencilTest, GL_STENCIL_TEST, enabled);
}

void stencilFunc(uint32_t func, int32_t ref, uint32_t valueMask)
{
    StencilState& cached = s_fixed.stencil;
    // The flag is needed besides the values: a fresh record holds COMPARE_ALWAYS, 0 and ~0u, and a
    // request for exactly these would otherwise be skipped although GL may hold something else.
    if (s_fixed.stencilFuncKnown && cached.func == func && cached.ref == ref && cached.valueMask == valueMask)
        return;
    s_fixed.stencilFuncKnown = true;
    cached.func = func;
    cached.ref = ref;
    cached.valueMask = valueMask;
    glStencilFunc(func, ref, valueMask);
}

void stencilOp(uint32_t fail, uint32_t depthFail, uint32_t depthPass)
{
    StencilState& cached = s_fixed.stencil;
    if (s_fixed.stencilOpKnown && cached.fail == fail && cached.depthFail == depthFail && cached.depthPass == depthPass)
        return;
    s_fixed.stencilOpKnown = true;
    cached.fail = fail;
    cached.depthFail = depthFail;
    cached.depthPass = depthPass;
    glStencilOp(fail, depthFail, depthPass);
}

void stencilMask(uint32_t writeMask)
{
    if (s_fixed.stencilWriteMaskKnown && s_fixed.stencil.writeMask == writeMask)
        return;
    s_fixed.stencilWriteMaskKnown = true;
    s_fixed.stencil.writeMask = writeMask;
    glStencilMask(writeMask);
}

void colorMask(bool red, bool green, bool blue, bool alpha)
{
    const bool wanted[4] = {red, green, blue, alpha};
    bool* cached = s_fixed.colorMask;
    if (s_fixed.colorMaskKnown && std::equal(wanted, wanted + 4, cached))
        return;
    s_fixed.colorMaskKnown = true;
    std::copy(wanted, wanted + 4, cached);
    glColorMask(red ? GL_TRUE : GL_FALSE, green ? GL_TRUE : GL_FALSE, blue ? GL_TRUE : GL_FALSE,
                alpha ? GL_TRUE : GL_FALSE);
}

// Each part is compared on its own, so restoring a state that differs only in ref costs one
// glStencilFunc call. The test is switched last, when its function, operations and mask are in
// place.
void setStencilState(const StencilState& state)
{
    stencilFunc(state.func, state.ref, state.valueMask);
    stencilOp(state.fail, state.depthFail, state.depthPass);
    stencilMask(state.writeMask);
    enableStencilTest(state.enabled);
}

bool isDepthTestEnabled()
{
    const bool enabled = readCapability(s_fixed.depthTest, GL_DEPTH_TEST);
    // Only ever raises the flag: a test found off now may still have been on earlier, since the
    // last clear.
    s_depthTestUsed = s_depthTestUsed || enabled;
    return enabled;
}

bool isDepthWriteEnabled()
{
    GLboolean write = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    s_fixed.depthWrite = known(write == GL_TRUE);
    return write == GL_TRUE;
}

StencilState getStencilState()
{
    StencilState state;
    state.enabled = readCapability(s_fixed.stencilTest, GL_STENCIL_TEST);
    // Pairs each GL query with the field it fills, so one loop reads all six unsigned values. ref
    // is signed and is read separately below.
    const struct
    {
        GLenum name;
        uint32_t* value;
    } words[] = {{GL_STENCIL_FUNC, &state.func},
                 {GL_STENCIL_VALUE_MASK, &state.valueMask},
                 {GL_STENCIL_FAIL, &state.fail},
                 {GL_STENCIL_PASS_DEPTH_FAIL, &state.depthFail},
                 {GL_STENCIL_PASS_DEPTH_PASS, &state.depthPass},
                 {GL_STENCIL_WRITEMASK, &state.writeMask}};
    for (const auto& word : words) {
        GLint value = 0;
        glGetIntegerv(word.name, &value);
        *word.value = static_cast<uint32_t>(value);
    }
    GLint ref = 0;
    glGetIntegerv(GL_STENCIL_REF, &ref);
    state.ref = ref;
    // Taking over the values and marking them known lets a setStencilState call with this same
    // state right afterwards make no GL call.
    s_fixed.stencil = state;
    s_fixed.stencilFuncKnown = s_fixed.stencilOpKnown = s_fixed.stencilWriteMaskKnown = true;
    return state;
}

void getColorMask(bool mask[4])
{
    GLboolean values[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, values);
    // Fills the caller's array and the record together, so restoring an unchanged mask through
    // colorMask is skipped.
    for (int i = 0; i < 4; ++i)
        mask[i] = s_fixed.colorMask[i] = values[i] == GL_TRUE;
    s_fixed.colorMaskKnown = true;
}

int getStencilBits()
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

void viewport(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
}

} // namespace GL
} // namespace kite
