/*
 * Keeps the decoded skeletons, animations and textures in three maps, and beside them, for each
 * config file, the names and sheets added on its behalf. Loading first creates the file's entry,
 * then hands the path to the reader helper; the add methods file each record under its name and
 * append that name to the entry. Removal reads the entry back to know what to erase. The single
 * instance is created on first use and ends with destroyInstance. The lock is recursive because
 * methods that hold it call relativeDataFor, which takes it again.
 */
#include "editor/armature/ArmatureDataManager.h"

#include <new>

#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/SpriteFrameCacheHelper.h"

namespace studio {

namespace {
ArmatureDataManager* s_manager = nullptr;
} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!s_manager) {
        auto* made = new (std::nothrow) ArmatureDataManager();
        // A manager that fails to initialise is released and s_manager stays null, so the next
        // call tries again.
        if (made && !made->init()) {
            made->release();
            made = nullptr;
        }
        s_manager = made;
    }
    return s_manager;
}

void ArmatureDataManager::destroyInstance()
{
    SpriteFrameCacheHelper::purge();
    // The loader's worker adds to the manager: it stops before the manager goes.
    DataReaderHelper::purge();
    // This drops one reference only: a manager retained elsewhere, as addArmatureFileInfoAsync
    // does for its own call, lives on until that reference is released.
    if (s_manager)
        s_manager->release();
    s_manager = nullptr;
}

ArmatureDataManager::~ArmatureDataManager()
{
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
}

bool ArmatureDataManager::init()
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

RelativeData& ArmatureDataManager::relativeDataFor(const std::string& configFilePath)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    // Creates an empty entry for a path not seen before. References into an unordered_map survive
    // later insertions, but not the erase in removeArmatureFileInfo.
    return _relativeDatas[configFilePath];
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath)
{
    relativeDataFor(configFilePath);
}

const RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath) const
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    // Using find, unlike operator[], leaves an unknown path without an entry.
    const auto found = _relativeDatas.find(configFilePath);
    return found == _relativeDatas.end() ? nullptr : &found->second;
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    // The maps retain what they hold: a null record is refused, not crashed on.
    if (!armatureData)
        return;
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    // Names are appended without a check for duplicates: adding one id twice for a file lists it
    // twice, though the map holds one record.
    relativeDataFor(configFilePath).armatureNames.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    // The lock covers the lookup alone, and this method takes no reference for the caller: to keep
    // the record past its removal or replacement, retain it.
    return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    // Tested before relativeDataFor, so a null record neither creates an entry nor leaves a name
    // in one.
    if (!animationData)
        return;
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    relativeDataFor(configFilePath).animationNames.push_back(id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    if (!textureData)
        return;
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    relativeDataFor(configFilePath).textureNames.push_back(id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(_dataLock);
    _textureDatas.erase(id);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    relativeDataFor(configFilePath).plistPaths.push_back(plistPath);
    // Sheets belong to the main thread: the lock covers the record above only.
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    // A copy, so the sheet paths can still be walked after the lock is let go.
    RelativeData relative;
    {
        std::lock_guard<std::recursive_mutex> lock(_dataLock);
        relative = relativeDataFor(configFilePath);
        for (const std::string& name : relative.armatureNames)
            _armatureDatas.erase(name);
        for (const std::string& name : relative.animationNames)
            _animationDatas.erase(name);
        for (const std::string& name : relative.textureNames)
            _textureDatas.erase(name);
    }
    // Each addSpriteFrameFromFile call recorded one path, so a sheet added twice for this file is
    // also removed twice.
    for (const std::string& plistPath : relative.plistPaths)
        SpriteFrameCacheHelper::getInstance()->removeSpriteFrameFromFile(plistPath);
    {
        std::lock_guard<std::recursive_mutex> lock(_dataLock);
        _relativeDatas.erase(configFilePath);
    }
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath)
{
    addRelativeData(configFilePath);
    // Set before the load, since decoding consults it to decide on sheets named inside the file.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, kite::Ref* target,
                                                   ProgressSelector selector)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, kite::Ref* target,
                                                   ProgressSelector selector)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    // A file already in is answered within this call, and the answer may destroy the manager: the
    // sheet then goes with it.
    retain();
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // The retain keeps this valid for the comparison. If the callback destroyed the manager,
    // s_manager is null or points to a newer one, and the sheet is skipped.
    if (s_manager == this)
        addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
    // May delete the manager, so no member can be touched after it.
    release();
}

} // namespace studio
