#pragma once

namespace kite {
namespace detail {

// Number conversions shared by the value classes. Out-of-range input saturates at the
// target's limits instead of invoking the undefined C conversions.

// Double to int: NaN gives 0, beyond the range the nearest limit; otherwise truncation.
int toIntSaturating(double d);

// Double to float: NaN and infinities carry over, finite values beyond the range give
// the largest finite float of that sign.
float toFloatSaturating(double d);

// atoi's reading (leading white space, optional sign, decimal digits, 0 when none) with
// overflow saturating at the int limits, where atoi itself is undefined.
int parseIntSaturating(const char* text);

} // namespace detail
} // namespace kite
