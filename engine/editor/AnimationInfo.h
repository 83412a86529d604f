#pragma once

#include <string>

namespace studio::timeline {

// A named range of a timeline's frames.
struct AnimationInfo
{
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
};

} // namespace studio::timeline
