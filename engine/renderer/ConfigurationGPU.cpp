// Configuration's GPU facts come from the GL context, which only this layer talks to.
#include <GLES2/gl2.h>

#include "base/Configuration.h"
#include "base/Log.h"
#include "base/Value.h"
#include "renderer/GLExtensions.h"

namespace kite {

namespace {
constexpr GLenum kMaxSamplesQuery = 0x8D57;

const char* glString(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}
} // namespace

void Configuration::gatherGPUInfo()
{
    GLint textureSize = 0, textureUnits = 0, samples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &textureUnits);
    // Without the multisample extension the query is an error; the limit stays 0.
    glGetIntegerv(kMaxSamplesQuery, &samples);
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    setGPUFacts(glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION),
                extensions ? reinterpret_cast<const char*>(extensions) : nullptr, textureSize, textureUnits, samples);

    // The renderer calls these entry points whenever the extension is named, so a driver that names
    // one without giving its functions must not count as having it.
    GLExtensions::load();
    if (_supportsShareableVAO && !GLExtensions::hasVertexArrayObject()) {
        log("Configuration: vertex array objects are named but their functions are missing; not using them");
        _supportsShareableVAO = false;
        _valueDict["gl.supports_vertex_array_object"] = Value(false);
    }
    if (_supportsMapBuffer && !GLExtensions::hasMapBuffer()) {
        log("Configuration: buffer mapping is named but its functions are missing; not using it");
        _supportsMapBuffer = false;
    }
    if (_supportsDiscardFramebuffer && !GLExtensions::hasDiscardFramebuffer()) {
        log("Configuration: frame buffer discard is named but its function is missing; not using it");
        _supportsDiscardFramebuffer = false;
        _valueDict["gl.supports_discard_framebuffer"] = Value(false);
    }
}

} // namespace kite
