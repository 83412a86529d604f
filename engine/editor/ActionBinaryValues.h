#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace studio {

// The leading decimal number of a container value as an int, clamped; text without one reads 0.
inline int binaryInteger(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace studio
