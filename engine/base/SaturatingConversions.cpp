/*
 * Converts doubles and decimal text to int or float, testing the range before each cast because an
 * out-of-range cast is undefined.
 */
#include "base/SaturatingConversions.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace kite {
namespace detail {

int toIntSaturating(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483648.0)
        return INT_MAX;
    // Truncation goes toward zero, so -2147483648.5 still fits as INT_MIN; only from -2147483649.0
    // down is the cast out of range.
    if (d <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(d);
}

float toFloatSaturating(double d)
{
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(d))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    if (d > FLT_MAX)
        return FLT_MAX;
    if (d < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(d);
}

int parseIntSaturating(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    constexpr long long kCap = 2147483648LL; // |INT_MIN|
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Capping after each digit bounds the next product to 2147483648 * 10 + 9, far inside long
        // long, however many digits follow.
        if (magnitude > kCap)
            magnitude = kCap;
    }
    if (negative)
        return magnitude >= kCap ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

} // namespace detail
} // namespace kite
