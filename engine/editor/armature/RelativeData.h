#pragma once

#include <string>
#include <vector>

namespace studio {

// What one armature file brought in, so that the whole file can be unloaded again.
struct RelativeData
{
    // In order of registration, repeats kept.
    std::vector<std::string> plistPaths;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
};

} // namespace studio
