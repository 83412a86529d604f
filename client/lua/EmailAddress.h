#pragma once

#include <cstddef>

// True when an e-mail address appears anywhere in the text (a POSIX extended expression,
// unanchored). The text ends at its first zero byte or after length bytes; null is false.
bool isEmailAddress(const char* text, size_t length);
