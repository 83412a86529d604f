/*
 * Declares a name-to-animation map that code and two property-list parsers fill through one
 * method, addAnimation. The instance is stored in the Director, so getInstance returns null when
 * there is no director.
 */
#pragma once

#include <string>

#include "2d/Animation.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

namespace kite {

// The process-wide store of animations by name, filled by code or from animation property lists.
class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override = default;
    bool init() { return true; }

    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name);

    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

protected:
    AnimationCache() = default;

private:
    // Both parsers expect the animations map itself, with the sprite sheets already loaded.
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace kite
