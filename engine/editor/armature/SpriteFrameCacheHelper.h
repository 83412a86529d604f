#pragma once

#include <map>
#include <string>
#include <vector>

namespace kite {
class SpriteFrame;
}

namespace studio {

// Keeps the sprite frames of armature sheets alive while armature data uses them: each sheet's
// frames are retained once, however often the sheet is added.
class SpriteFrameCacheHelper
{
public:
    static SpriteFrameCacheHelper* getInstance();
    // Releases every frame still held.
    static void purge();

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteFrameFromFile(const std::string& plistPath);
    // Only the first time for a sheet.
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

private:
    SpriteFrameCacheHelper() = default;
    ~SpriteFrameCacheHelper();

    // Null entries stand for names the frame cache did not know.
    std::map<std::string, std::vector<kite::SpriteFrame*>> _usingSpriteFrames;
};

} // namespace studio
