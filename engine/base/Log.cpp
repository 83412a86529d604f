/*
 * Builds each line in a stack buffer, prints it, then passes it to an optional sink held in an
 * atomic pointer.
 */
#include "base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace kite {

namespace {
std::atomic<detail::LogSink> s_sink{nullptr};
}

void detail::setLogSink(LogSink sink)
{
    s_sink.store(sink);
}

void detail::removeLogSink(LogSink sink)
{
    s_sink.compare_exchange_strong(sink, nullptr);
}

void log(const char* format, ...)
{
    char buf[kMaxLogLength + 4];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, kMaxLogLength + 1, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    // vsnprintf returns the untruncated length, so it is capped before it is used as an index.
    if (n > kMaxLogLength)
        n = kMaxLogLength;
    buf[n] = '\n';
    buf[n + 1] = '\0';

    std::fputs(buf, stdout);
    std::fflush(stdout);

    if (detail::LogSink sink = s_sink.load())
        sink(buf);
}

} // namespace kite
