#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Mvc {

// The framework's errors: a printf-style message, cut to fit 1,024 bytes, thrown as E.
template <class E> [[noreturn]] void throwException(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <class E> void throwException(const char* format, ...)
{
    char message[1024];
    std::memset(message, 0, sizeof(message));
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    throw E(message);
}

} // namespace Mvc
