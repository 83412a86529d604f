/*
 * Keeps animations by name in a map held through the director and fills it from property lists. A
 * list goes from addAnimationsWithFile to addAnimationsWithDictionary, which reads the format,
 * loads the sprite sheets and picks a parser; the parser looks frame names up in the
 * SpriteFrameCache and stores its results with addAnimation. The sheets must therefore be loaded
 * before parsing, by the list itself or earlier by the caller. Entries of the wrong shape are
 * passed over one by one, without stopping the rest.
 */
#include "2d/AnimationCache.h"

#include <new>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// The result points into the map, so it lasts only as long as the entry does.
const Value* find(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Null covers both a missing key and a value of another type, so callers make one check before
// reading.
const ValueMap* mapAt(const ValueMap& map, const char* key)
{
    const Value* value = find(map, key);
    return value && value->getType() == Value::Type::MAP ? &value->asValueMap() : nullptr;
}

const ValueVector* vectorAt(const ValueMap& map, const char* key)
{
    const Value* value = find(map, key);
    return value && value->getType() == Value::Type::VECTOR ? &value->asValueVector() : nullptr;
}

} // namespace

// The director owns the cache: it goes with the director's reset and with the director.
AnimationCache* AnimationCache::getInstance()
{
    Director* director = Director::getInstance();
    if (!director)
        return nullptr;
    if (!director->_animationCache) {
        director->_animationCache = new (std::nothrow) AnimationCache();
        if (director->_animationCache)
            director->_animationCache->init();
    }
    return director->_animationCache;
}

// Clearing the pointer lets a later getInstance make a new, empty cache.
void AnimationCache::destroyInstance()
{
    Director* director = Director::peekInstance();
    if (director && director->_animationCache) {
        director->_animationCache->release();
        director->_animationCache = nullptr;
    }
}

// A null animation takes the name out of the cache instead of storing null.
void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (animation)
        _animations.insert(name, animation);
    else
        _animations.erase(name);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty())
        return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name)
{
    return _animations.at(name);
}

// The name as given, not the full path, goes on as the base for the sheets' relative paths.
void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty())
        return;
    addAnimationsWithDictionary(files->getValueMapFromFile(fullPath), plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const ValueMap* animations = mapAt(dictionary, "animations");
    if (!animations)
        return;
    // A list without properties counts as format 1 and relies on sprite frames loaded earlier.
    // Properties that are not a map add nothing.
    int version = 1;
    if (find(dictionary, "properties")) {
        const ValueMap* properties = mapAt(dictionary, "properties");
        const Value* format = properties ? find(*properties, "format") : nullptr;
        const ValueVector* sheets = properties ? vectorAt(*properties, "spritesheets") : nullptr;
        // Both keys are required: a file missing either adds nothing.
        if (!format || !sheets)
            return;
        version = format->asInt();
        FileUtils* files = FileUtils::getInstance();
        for (const Value& sheet : *sheets) {
            if (sheet.getType() == Value::Type::STRING)
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                    files->fullPathFromRelativeFile(sheet.asString(), plist));
        }
    }
    // Another format adds no animation, though its sheets are loaded by now.
    if (version == 1)
        parseVersion1(*animations);
    else if (version == 2)
        parseVersion2(*animations);
}

// Format 1 gives every step one unit and plays once. With delay 0.2 and three names of which one
// is unknown, two steps remain and last 0.4 seconds; with no known name the entry is not stored.
void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& item : animations) {
        if (item.second.getType() != Value::Type::MAP)
            continue;
        const ValueMap& entry = item.second.asValueMap();
        const ValueVector* names = vectorAt(entry, "frames");
        const Value* delay = find(entry, "delay");
        if (!names || !delay || names->empty())
            continue;
        Vector<AnimationFrame*> frames;
        for (const Value& name : *names) {
            SpriteFrame* frame = frameCache->getSpriteFrameByName(name.asString());
            if (!frame)
                continue;
            if (AnimationFrame* step = AnimationFrame::create(frame, 1.0f, ValueMap()))
                frames.pushBack(step);
        }
        if (frames.empty())
            continue;
        addAnimation(Animation::create(frames, delay->asFloat(), 1), item.first);
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& item : animations) {
        if (item.second.getType() != Value::Type::MAP)
            continue;
        const ValueMap& entry = item.second.asValueMap();
        const ValueVector* steps = vectorAt(entry, "frames");
        if (!steps || steps->empty())
            continue;
        Vector<AnimationFrame*> frames;
        for (const Value& stepValue : *steps) {
            if (stepValue.getType() != Value::Type::MAP)
                continue;
            const ValueMap& step = stepValue.asValueMap();
            const Value* name = find(step, "spriteframe");
            SpriteFrame* frame = name ? frameCache->getSpriteFrameByName(name->asString()) : nullptr;
            if (!frame)
                continue;
            const Value* units = find(step, "delayUnits");
            // Becomes the user info that makes Animate raise its event; with an empty map no event
            // is raised.
            const ValueMap* notification = mapAt(step, "notification");
            if (AnimationFrame* animationFrame = AnimationFrame::create(frame, units ? units->asFloat() : 0.0f,
                                                                        notification ? *notification : ValueMap()))
                frames.pushBack(animationFrame);
        }
        const Value* delayPerUnit = find(entry, "delayPerUnit");
        const Value* loops = find(entry, "loops");
        const Value* restore = find(entry, "restoreOriginalFrame");
        Animation* animation = Animation::create(frames, delayPerUnit ? delayPerUnit->asFloat() : 0.0f,
                                                 loops ? static_cast<unsigned int>(loops->asInt()) : 1u);
        // Passing null on to addAnimation would erase whatever is stored under this name.
        if (!animation)
            continue;
        animation->setRestoreOriginalFrame(restore && restore->asBool());
        addAnimation(animation, item.first);
    }
}

} // namespace kite
