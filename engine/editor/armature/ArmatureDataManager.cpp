#include "editor/armature/ArmatureDataManager.h"

#include <new>

#include "editor/armature/SpriteFrameCacheHelper.h"

namespace studio {

namespace {
ArmatureDataManager* s_manager = nullptr;
} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!s_manager) {
        auto* made = new (std::nothrow) ArmatureDataManager();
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
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

RelativeData& ArmatureDataManager::relativeDataFor(const std::string& configFilePath)
{
    return _relativeDatas[configFilePath];
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath)
{
    relativeDataFor(configFilePath);
}

const RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath) const
{
    const auto found = _relativeDatas.find(configFilePath);
    return found == _relativeDatas.end() ? nullptr : &found->second;
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    // The maps retain what they hold: a null record is refused, not crashed on.
    if (!armatureData)
        return;
    relativeDataFor(configFilePath).armatureNames.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id)
{
    return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id)
{
    _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    if (!animationData)
        return;
    relativeDataFor(configFilePath).animationNames.push_back(id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id)
{
    return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id)
{
    _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    if (!textureData)
        return;
    relativeDataFor(configFilePath).textureNames.push_back(id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id)
{
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id)
{
    _textureDatas.erase(id);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    relativeDataFor(configFilePath).plistPaths.push_back(plistPath);
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

} // namespace studio
