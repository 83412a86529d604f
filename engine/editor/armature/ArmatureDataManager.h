#pragma once

#include <string>
#include <unordered_map>

#include "base/Map.h"
#include "base/Ref.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/RelativeData.h"
#include "editor/armature/TextureData.h"

namespace studio {

// The process-wide registry of decoded armature data: skeletons, animations and texture records
// by name, and per armature file what it brought in.
class ArmatureDataManager : public kite::Ref
{
public:
    // Null when the first initialisation fails.
    static ArmatureDataManager* getInstance();
    // Also frees the sheets' frame helper.
    static void destroyInstance();

    virtual bool init();

    // Each replaces (and releases) an earlier record of that name; the name is recorded for the
    // config file. The record must not be null.
    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    // An existing record is left as it is.
    void addRelativeData(const std::string& configFilePath);
    // What the config file brought in; null when it brought nothing in yet.
    const RelativeData* getRelativeData(const std::string& configFilePath) const;

    // Registers the sheet's frames and holds them for the config file.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    // Whether decoders load the sheets named inside an armature file themselves.
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    const kite::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const kite::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const kite::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

protected:
    ArmatureDataManager() = default;
    ~ArmatureDataManager() override;

    RelativeData& relativeDataFor(const std::string& configFilePath);

    kite::Map<std::string, ArmatureData*> _armatureDatas;
    kite::Map<std::string, AnimationData*> _animationDatas;
    kite::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, RelativeData> _relativeDatas;
};

} // namespace studio
