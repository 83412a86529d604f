#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Value.h"

namespace kite {

// Build facts, and the GPU's facts once a GL context exists, as typed queries and as a dictionary.
class Configuration : public Ref
{
public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    bool init();
    // Queries the current GL context; call with a context current. An extension whose entry points
    // cannot be resolved counts as absent.
    void gatherGPUInfo();
    // Gathers from a given extension string (and limits) instead of GL: the same rules.
    void setGPUFacts(const char* vendor, const char* renderer, const char* version, const char* extensions,
                     int maxTextureSize, int maxTextureUnits, int maxSamples);

    bool checkForGLExtension(const std::string& searchName) const;
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    std::string getInfo() const;

    int getMaxTextureSize() const { return maxTextureSize; }
    int getMaxTextureUnits() const { return maxTextureUnits; }
    int getMaxSamplesAllowed() const { return maxSamplesAllowed; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    // ETC1 textures are always decoded in software.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return supportsS3TC_; }
    bool supportsATITC() const { return supportsATITC_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    bool supportsShareableVAO() const { return supportsShareableVAO_; }
    // Buffers can be written through a mapping (the OES map-buffer extension).
    bool supportsMapBuffer() const { return supportsMapBuffer_; }
    int getMaxSupportDirLightInShader() const { return maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return maxSpotLightInShader; }

protected:
    Configuration() = default;

    int maxTextureSize = 0;
    bool supportsPVRTC_ = false;
    bool supportsETC1_ = false;
    bool supportsS3TC_ = false;
    bool supportsATITC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    bool supportsShareableVAO_ = false;
    bool supportsMapBuffer_ = false;
    int maxSamplesAllowed = 0;
    int maxTextureUnits = 0;
    std::string glExtensions;
    bool hasExtensions = false;
    int maxDirLightInShader = 1;
    int maxPointLightInShader = 1;
    int maxSpotLightInShader = 1;
    ValueMap valueDict;
};

const char* kiteVersion();

} // namespace kite
