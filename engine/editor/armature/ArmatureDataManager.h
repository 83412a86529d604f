#pragma once

#include <mutex>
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
// by name, and per armature file what it brought in. The loader's worker adds records while the main
// thread works with the manager: every operation on the records and the files' lists takes the
// manager's lock.
class ArmatureDataManager : public kite::Ref
{
public:
    // A progress callback: a member function of the target taking the batch's progress, 0 to 1.
    using ProgressSelector = void (kite::Ref::*)(float);

    // Null when the first initialisation fails.
    static ArmatureDataManager* getInstance();
    // Also frees the sheets' frame helper.
    static void destroyInstance();

    virtual bool init();
    // Unloads what the config file added (records by name, sheets) so that it can be loaded again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    // Loads an armature file at once; sheets named inside it are loaded too.
    void addArmatureFileInfo(const std::string& configFilePath);
    // Loads an armature file at once and registers the given sheet instead of those named inside.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Loads an armature file on the loader thread; selector gets the batch's progress on the main thread.
    void addArmatureFileInfoAsync(const std::string& configFilePath, kite::Ref* target, ProgressSelector selector);
    // As above with the given sheet, which is also registered at once.
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, kite::Ref* target, ProgressSelector selector);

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

    // The maps themselves, unlocked: for use while no asynchronous load is pending.
    const kite::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const kite::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const kite::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Held by the loader's worker around each addition, and by every operation here.
    std::recursive_mutex& dataLock() const { return _dataLock; }

protected:
    ArmatureDataManager() = default;
    ~ArmatureDataManager() override;

    RelativeData& relativeDataFor(const std::string& configFilePath);

    kite::Map<std::string, ArmatureData*> _armatureDatas;
    kite::Map<std::string, AnimationData*> _animationDatas;
    kite::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, RelativeData> _relativeDatas;
    mutable std::recursive_mutex _dataLock;
};

} // namespace studio
