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

Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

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
    valueDict["kite.version"] = Value(kiteVersion());
    valueDict["kite.compiled_with_profiler"] = Value(false);
    valueDict["kite.compiled_with_gl_state_cache"] = Value(true);
    valueDict["kite.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::setGPUFacts(const char* vendor, const char* renderer, const char* version, const char* extensions,
                                int textureSize, int textureUnits, int samples)
{
    valueDict["gl.vendor"] = Value(vendor);
    valueDict["gl.renderer"] = Value(renderer);
    valueDict["gl.version"] = Value(version);

    hasExtensions = extensions != nullptr;
    glExtensions = extensions ? extensions : "";

    maxTextureSize = textureSize;
    valueDict["gl.max_texture_size"] = Value(maxTextureSize);
    maxTextureUnits = textureUnits;
    valueDict["gl.max_texture_units"] = Value(maxTextureUnits);
    maxSamplesAllowed = samples;
    valueDict["gl.max_samples_allowed"] = Value(maxSamplesAllowed);

    supportsETC1_ = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    valueDict["gl.supports_ETC1"] = Value(supportsETC1_);
    supportsS3TC_ = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    valueDict["gl.supports_S3TC"] = Value(supportsS3TC_);
    supportsATITC_ = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    valueDict["gl.supports_ATITC"] = Value(supportsATITC_);
    supportsPVRTC_ = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    valueDict["gl.supports_PVRTC"] = Value(supportsPVRTC_);
    supportsNPOT_ = true;
    valueDict["gl.supports_NPOT"] = Value(supportsNPOT_);
    supportsBGRA8888_ = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    valueDict["gl.supports_BGRA8888"] = Value(supportsBGRA8888_);
    supportsDiscardFramebuffer_ = checkForGLExtension("GL_EXT_discard_framebuffer");
    valueDict["gl.supports_discard_framebuffer"] = Value(supportsDiscardFramebuffer_);
    supportsShareableVAO_ = checkForGLExtension("vertex_array_object");
    valueDict["gl.supports_vertex_array_object"] = Value(supportsShareableVAO_);
    supportsMapBuffer_ = checkForGLExtension("GL_OES_mapbuffer");
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    return hasExtensions && glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = valueDict.find(key);
    if (it != valueDict.end())
        return it->second;
    return defaultValue;
}

std::string Configuration::getInfo() const
{
    return Value(valueDict).getDescription();
}

} // namespace kite
