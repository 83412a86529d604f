#include "base/Utils.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace kite {

int ktNextPOT(int x)
{
    unsigned int v = static_cast<unsigned int>(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

namespace utils {

double atof(const char* text)
{
    if (!text)
        return 0.0;
    constexpr size_t kBufSize = 256;
    constexpr size_t kPointWindow = 248;
    char buf[kBufSize];
    std::strncpy(buf, text, kBufSize - 1);
    buf[kBufSize - 1] = '\0';

    const char* point = std::strchr(buf, '.');
    if (point && static_cast<size_t>(point - buf) < kPointWindow)
        buf[point - buf + 8] = '\0';
    // strtod rather than atof: same reading, but defined when the number is out of range.
    return std::strtod(buf, nullptr);
}

double gettime()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

} // namespace utils
} // namespace kite
