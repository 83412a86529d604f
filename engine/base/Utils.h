#pragma once

#include <string>

namespace kite {

// Smallest power of two that is at least x (0 for 0).
int ktNextPOT(int x);

namespace utils {

// atof that counts at most 7 digits after the decimal point; null gives 0.
double atof(const char* text);

// Wall-clock seconds since the epoch, microsecond resolution.
double gettime();

} // namespace utils
} // namespace kite
