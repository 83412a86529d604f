#pragma once

#include <string>

namespace KiteAudio {

class KAUtilities
{
public:
    // An absolute path unchanged; otherwise the file in the game bundle folder when it is there,
    // else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

} // namespace KiteAudio
