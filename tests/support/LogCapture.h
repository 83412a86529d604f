#pragma once

#include <string>
#include <vector>

namespace kite::test {

// Collects kite::log lines (without their line feed) while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const;
    bool contains(const std::string& text) const;
};

} // namespace kite::test
