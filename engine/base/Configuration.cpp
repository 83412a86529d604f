/*
 * Keeps one lazily created dictionary of build facts, extended with the GPU's facts once they are
 * supplied. The first getInstance call creates the object and runs init, which enters the build
 * facts; setGPUFacts later stores the extension string, derives the support flags from it and
 * fills the "gl." entries. Until then the typed queries give their member defaults, and getValue
 * gives the caller's default for those entries.
 */
#include "base/Configuration.h"

#include <new>

#include "base/Log.h"

namespace kite {

namespace {
Configuration* s_sharedConfiguration = nullptr;
} // namespace

const char* kiteVersion()
{
    return "Kite 3.6";
}

// Returns null when the allocation fails, and the next call tries again. After destroyInstance a
// call builds a new object that holds just the build facts until GPU facts are supplied again.
Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

// Drops the reference kept here and clears the pointer, so a second call does nothing.
void Configuration::destroyInstance()
{
    if (s_sharedConfiguration) {
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

Configuration::~Configuration() = default;

bool Configuration::init()
{
    _valueDict["kite.version"] = Value(kiteVersion());
    _valueDict["kite.compiled_with_profiler"] = Value(false);
    _valueDict["kite.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["kite.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::setGPUFacts(const char* vendor, const char* renderer, const char* version, const char* extensions,
                                int textureSize, int textureUnits, int samples)
{
    _valueDict["gl.vendor"] = Value(vendor);
    _valueDict["gl.renderer"] = Value(renderer);
    _valueDict["gl.version"] = Value(version);

    // The extension text must be in place before the checks below, which search it; a null string
    // makes each of them false.
    _hasExtensions = extensions != nullptr;
    _glExtensions = extensions ? extensions : "";

    _maxTextureSize = textureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = textureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = samples;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    // The vendor prefix is left out because the check is a substring search, which then matches
    // GL_OES_vertex_array_object and other prefixed forms.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
    _supportsMapBuffer = checkForGLExtension("GL_OES_mapbuffer");
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    return _hasExtensions && _glExtensions.find(searchName) != std::string::npos;
}

// Returns a reference to the stored entry or to the caller's own defaultValue, so the result must
// not outlive a temporary passed as default.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    if (it != _valueDict.end())
        return it->second;
    return defaultValue;
}

std::string Configuration::getInfo() const
{
    return Value(_valueDict).getDescription();
}

} // namespace kite
