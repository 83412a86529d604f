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

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 textures are always decoded in software.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    // Buffers can be written through a mapping (the OES map-buffer extension).
    bool supportsMapBuffer() const { return _supportsMapBuffer; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

protected:
    Configuration() = default;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsMapBuffer = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    std::string _glExtensions;
    bool _hasExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

const char* kiteVersion();

} // namespace kite
