/*
 * Declares a store that maps frame names to SpriteFrame objects: loaders take a property list as a
 * file, as text or as a parsed dictionary, one lookup finds a frame by name, and removers work by
 * name or by those same sources.
 */
#pragma once

#include <set>
#include <string>

#include "2d/SpriteFrame.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

namespace kite {

// The signatures here use pointers to the texture class, so the header does without its full
// definition.
class Texture2D;

// The process-wide store of sprite frames by name, filled from sprite-sheet property lists.
class SpriteFrameCache : public Ref
{
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    // The instance when one exists, without making it.
    static SpriteFrameCache* peekInstance();

    ~SpriteFrameCache() override;
    bool init();

    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    void removeSpriteFramesFromTexture(Texture2D* texture);

protected:
    // Not public, so outside code gets the store from getInstance rather than constructing one.
    SpriteFrameCache() = default;

private:
    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    // Null on construction, so code that reads the set must allow for none having been made yet.
    std::set<std::string>* _loadedFileNames = nullptr;
};

} // namespace kite
