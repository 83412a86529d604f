/*
 * Turns sprite sheet descriptions into named frames and hands them out by name or alias. The
 * loading methods read a dictionary from a file or from text, find the texture, and pass both to
 * addSpriteFramesWithDictionary, which understands formats 0 to 3. The names of loaded files are
 * remembered so that a sheet is not parsed twice; several removal methods forget them again, so
 * that the removed frames can be loaded once more.
 */
#include "2d/SpriteFrameCache.h"

#include <cmath>
#include <new>
#include <vector>

#include "2d/SpriteFrame.h"
#include "runtime/Director.h"
#include "base/GeometryParsers.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

namespace {

const Value& entry(const ValueMap& map, const char* key)
{
    // A missing key yields a reference to this shared empty value, which outlives the call, so
    // lookups can be chained without a check for each key.
    static const Value none;
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

// The "frames" dictionary of a sheet, or null when the sheet has none.
const ValueMap* framesOf(const ValueMap& dictionary)
{
    const Value& frames = entry(dictionary, "frames");
    // The pointer leads into the dictionary passed in, which must outlive its use.
    return frames.getType() == Value::Type::MAP ? &frames.asValueMap() : nullptr;
}

// -1 for a "metadata" that is not a dictionary or a format we cannot read.
int formatOf(const ValueMap& dictionary)
{
    const Value& metadata = entry(dictionary, "metadata");
    // A sheet without metadata is read as format 0.
    if (metadata.getType() == Value::Type::NONE)
        return 0;
    if (metadata.getType() != Value::Type::MAP)
        return -1;
    const int format = entry(metadata.asValueMap(), "format").asInt();
    return format >= 0 && format <= 3 ? format : -1;
}

Texture2D* loadTexture(const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(path) : nullptr;
}

} // namespace

// The director owns the cache: it goes with the director's reset and with the director.
SpriteFrameCache* SpriteFrameCache::getInstance()
{
    Director* director = Director::getInstance();
    if (!director)
        return nullptr;
    // The cache is made on first use. If the allocation fails the caller gets null, and the next
    // call tries again.
    if (!director->_spriteFrameCache) {
        director->_spriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (director->_spriteFrameCache)
            director->_spriteFrameCache->init();
    }
    return director->_spriteFrameCache;
}

SpriteFrameCache* SpriteFrameCache::peekInstance()
{
    // Unlike getInstance, this does not create a cache, so it suits code that runs during shutdown
    // and has to accept null.
    Director* director = Director::peekInstance();
    return director ? director->_spriteFrameCache : nullptr;
}

void SpriteFrameCache::destroyInstance()
{
    Director* director = Director::peekInstance();
    if (director && director->_spriteFrameCache) {
        director->_spriteFrameCache->release();
        // Clearing the pointer lets the next getInstance build a new cache instead of returning
        // the released one.
        director->_spriteFrameCache = nullptr;
    }
}

SpriteFrameCache::~SpriteFrameCache()
{
    delete _loadedFileNames;
}

bool SpriteFrameCache::init()
{
    _spriteFramesAliases.reserve(20);
    // The check keeps the existing set when init runs again; the destructor deletes it.
    if (!_loadedFileNames)
        _loadedFileNames = new std::set<std::string>();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture)
{
    const ValueMap* frames = framesOf(dictionary);
    const int format = formatOf(dictionary);
    // A sheet we cannot read is left out whole rather than half-read.
    if (!frames || format < 0)
        return;

    for (const auto& item : *frames) {
        const std::string& name = item.first;
        // One malformed entry is skipped by itself; the rest of the sheet is still read.
        if (item.second.getType() != Value::Type::MAP)
            continue;
        // The first frame to take a name keeps it. A sheet loaded later neither replaces that
        // frame nor, in format 3, adds the aliases listed with it.
        if (_spriteFrames.at(name))
            continue;
        const ValueMap& f = item.second.asValueMap();
        SpriteFrame* frame = nullptr;
        switch (format) {
        case 0: {
            // The source size is read as whole numbers and its sign dropped, so an originalWidth
            // of -64 counts as 64.
            const float ow = std::abs(static_cast<float>(entry(f, "originalWidth").asInt()));
            const float oh = std::abs(static_cast<float>(entry(f, "originalHeight").asInt()));
            frame = SpriteFrame::createWithTexture(
                texture,
                Rect(entry(f, "x").asFloat(), entry(f, "y").asFloat(), entry(f, "width").asFloat(),
                     entry(f, "height").asFloat()),
                false, Vec2(entry(f, "offsetX").asFloat(), entry(f, "offsetY").asFloat()), Size(ow, oh));
            break;
        }
        case 1:
        case 2: {
            // Format 1 and 2 differ here just in rotation: a "rotated" key in a format 1 sheet has
            // no effect.
            const bool rotated = format == 2 && entry(f, "rotated").asBool();
            frame = SpriteFrame::createWithTexture(texture, RectFromString(entry(f, "frame").asString()), rotated,
                                                   PointFromString(entry(f, "offset").asString()),
                                                   SizeFromString(entry(f, "sourceSize").asString()));
            break;
        }
        case 3: {
            const Size spriteSize = SizeFromString(entry(f, "spriteSize").asString());
            const Rect textureRect = RectFromString(entry(f, "textureRect").asString());
            const Value& aliases = entry(f, "aliases");
            if (aliases.getType() == Value::Type::VECTOR) {
                // An alias stores the frame's name and not the frame, so it finds whichever frame
                // has that name at the time of the lookup. An alias that already exists is pointed
                // at the new name.
                for (const Value& alias : aliases.asValueVector())
                    _spriteFramesAliases[alias.asString()] = Value(name);
            }
            // The position comes from textureRect but the size from spriteSize: a corner at (2, 4)
            // with a spriteSize of 30 by 60 gives Rect(2, 4, 30, 60).
            frame = SpriteFrame::createWithTexture(
                texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
                entry(f, "textureRotated").asBool(), PointFromString(entry(f, "spriteOffset").asString()),
                SizeFromString(entry(f, "spriteSourceSize").asString()));
            break;
        }
        default:
            break;
        }
        if (frame)
            _spriteFrames.insert(name, frame);
    }
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    addSpriteFramesWithDictionary(dictionary, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    // Files are remembered under the name as the caller wrote it, not under the full path, so the
    // same spelling must be used to ask about or remove a sheet.
    if (isSpriteFramesWithFileLoaded(plist))
        return;
    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    // When the texture does not load, the sheet is neither read nor marked as loaded, so a later
    // call can try again.
    if (Texture2D* texture = loadTexture(textureFileName))
        addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty() || isSpriteFramesWithFileLoaded(plist))
        return;
    ValueMap dictionary = files->getValueMapFromFile(fullPath);

    std::string texturePath;
    const Value& metadata = entry(dictionary, "metadata");
    // The sheet can name its texture, relative to its own location. Otherwise the texture is
    // looked for beside the sheet under the same name: "ui/hero.plist" leads to "ui/hero.png".
    if (metadata.getType() == Value::Type::MAP)
        texturePath = entry(metadata.asValueMap(), "textureFileName").asString();
    if (!texturePath.empty()) {
        texturePath = files->fullPathFromRelativeFile(texturePath, plist);
    } else {
        // A name without an extension simply gains one.
        texturePath = plist;
        const size_t dot = texturePath.find_last_of('.');
        if (dot != std::string::npos)
            texturePath.erase(dot);
        texturePath += ".png";
    }

    // The sheet is marked as loaded just when its texture was found, which leaves a failed load
    // open to another attempt.
    if (Texture2D* texture = loadTexture(texturePath)) {
        addSpriteFramesWithDictionary(dictionary, texture);
        _loadedFileNames->insert(plist);
    }
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    return _loadedFileNames->count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    // Passing a null frame removes whatever is stored under the name.
    if (frame)
        _spriteFrames.insert(frameName, frame);
    else
        _spriteFrames.erase(frameName);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    // A frame's own name wins over an alias spelled the same. An alias is followed a single step,
    // to a frame and not to a further alias, and gives null once that frame has been removed.
    if (SpriteFrame* frame = _spriteFrames.at(name))
        return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        const std::string target = alias->second.asString();
        if (!target.empty())
            return _spriteFrames.at(target);
    }
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrames()
{
    // The three go together: if the file names stayed, the sheets would count as loaded and their
    // frames could not be brought back by loading them again.
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    std::vector<std::string> unused;
    for (const auto& item : _spriteFrames) {
        // A count of 1 means that the cache holds the sole reference. The names are collected
        // first because erasing from the map while walking it would upset the iteration.
        if (item.second->getReferenceCount() == 1)
            unused.push_back(item.first);
    }
    for (const auto& name : unused)
        _spriteFrames.erase(name);
    // The cache does not record which file a frame came from, so it forgets all the files. Loading
    // one again restores the missing frames and skips those still present.
    if (!unused.empty())
        _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    auto alias = _spriteFramesAliases.find(name);
    // The target is copied before the alias is erased, since the iterator and its value are gone
    // afterwards. Removing by alias removes the frame itself, so its other names stop finding it
    // too.
    const std::string target = alias != _spriteFramesAliases.end() ? alias->second.asString() : std::string();
    if (!target.empty()) {
        _spriteFrames.erase(target);
        _spriteFramesAliases.erase(alias);
    } else {
        _spriteFrames.erase(name);
    }
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    const ValueMap* frames = framesOf(dictionary);
    if (!frames)
        return;
    for (const auto& item : *frames)
        _spriteFrames.erase(item.first);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    // When the file gives no entries, the names of its frames are unknown, so nothing is removed
    // and the file still counts as loaded.
    if (dictionary.empty())
        return;
    removeSpriteFramesFromDictionary(dictionary);
    // With the mark gone, the same file can be loaded again.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    if (dictionary.empty())
        return;
    removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    std::vector<std::string> matching;
    for (const auto& item : _spriteFrames) {
        // For a frame that knows just a file name, getTexture asks the texture cache for it, so
        // this comparison may load an image. Matches are gathered first and erased after the walk,
        // as in removeUnusedSpriteFrames.
        if (item.second->getTexture() == texture)
            matching.push_back(item.first);
    }
    for (const auto& name : matching)
        _spriteFrames.erase(name);
}

} // namespace kite
