/*
 * Loads sprite sheets into the shared frame cache and holds one extra reference to their frames
 * per sheet, recorded by plist path. Adding fills the cache and then retains; removing clears the
 * cache and then gives back the recorded references.
 */
#include "editor/armature/SpriteFrameCacheHelper.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"

namespace studio {

namespace {
SpriteFrameCacheHelper* s_helper = nullptr;
} // namespace

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance()
{
    if (!s_helper)
        s_helper = new SpriteFrameCacheHelper();
    return s_helper;
}

void SpriteFrameCacheHelper::purge()
{
    delete s_helper;
    s_helper = nullptr;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper()
{
    for (auto& entry : _usingSpriteFrames)
        for (kite::SpriteFrame* frame : entry.second)
            if (frame)
                frame->release();
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath)
{
    // The cache is filled first, because the retain step finds the frames there by name.
    kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath)
{
    kite::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath)
{
    // A sheet already recorded is left alone, so adding it three times still needs one release.
    if (_usingSpriteFrames.count(plistPath))
        return;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const kite::ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<kite::SpriteFrame*> frames;
    const auto found = dictionary.find("frames");
    if (found != dictionary.end() && found->second.getType() == kite::Value::Type::MAP) {
        kite::SpriteFrameCache* cache = kite::SpriteFrameCache::getInstance();
        for (const auto& entry : found->second.asValueMap()) {
            kite::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame)
                frame->retain();
            frames.push_back(frame);
        }
    }
    // Recorded even when the plist has no frames map, so a later call does not read the file
    // again.
    _usingSpriteFrames[plistPath] = std::move(frames);
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath)
{
    const auto found = _usingSpriteFrames.find(plistPath);
    if (found == _usingSpriteFrames.end())
        return;
    for (kite::SpriteFrame* frame : found->second)
        if (frame)
            frame->release();
    // The list holds plain pointers, so erasing it releases nothing by itself and has to come
    // after the loop. The sheet can then be retained anew.
    _usingSpriteFrames.erase(found);
}

} // namespace studio
