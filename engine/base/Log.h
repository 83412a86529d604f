#pragma once

namespace kite {

// Longest text of one log line, before the line feed.
constexpr int kMaxLogLength = 16 * 1024 - 4;

// Formats one line with printf rules, writes it to standard output and mirrors it to the
// debug console when one exists. Safe from any thread.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace detail {
// The debug console installs its forwarder here while it exists; null removes it.
using LogSink = void (*)(const char* line);
void setLogSink(LogSink sink);
// Removes sink only if it is still the installed one, so a later owner keeps its own.
void removeLogSink(LogSink sink);
} // namespace detail

} // namespace kite
