#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

#include "base/Configuration.h"
#include "renderer/RenderHost.h"
#include "platform/linux/GLExtensions.h"

namespace kite {
namespace GL {

namespace {

constexpr uint32_t kNone = static_cast<uint32_t>(-1);
constexpr int kMaxAttributes = 16;

uint32_t s_currentShaderProgram = kNone;
uint32_t s_currentBoundTexture[MAX_CACHED_TEXTURE_UNITS] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                            kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
GLenum s_blendingSource = kNone;
GLenum s_blendingDest = kNone;
GLenum s_activeTexture = kNone;
uint32_t s_attributeFlags = 0;
uint32_t s_VAO = 0;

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
    s_currentShaderProgram = kNone;
    for (uint32_t& texture : s_currentBoundTexture)
        texture = kNone;
    s_blendingSource = kNone;
    s_blendingDest = kNone;
    s_VAO = 0;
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
    if (textureUnit >= static_cast<uint32_t>(MAX_CACHED_TEXTURE_UNITS)) {
        activeTextureUnit(textureUnit);
        glBindTexture(textureType, textureId);
        return;
    }
    if (s_currentBoundTexture[textureUnit] != textureId) {
        s_currentBoundTexture[textureUnit] = textureId;
        activeTextureUnit(textureUnit);
        glBindTexture(textureType, textureId);
    }
}

void deleteTexture(uint32_t textureId)
{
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
    if (conf && conf->supportsShareableVAO() && s_VAO != vaoId) {
        s_VAO = vaoId;
        GLExtensions::bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    bindVAO(0);
    for (int i = 0; i < kMaxAttributes; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        if (enabled != ((s_attributeFlags & bit) != 0)) {
            if (enabled)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    }
    s_attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

} // namespace GL
} // namespace kite
