/*
 * Points the log sink at one process-wide list while a LogCapture lives; captures must not
 * overlap, because creating or destroying one empties the list they share.
 */
#include "support/LogCapture.h"

#include "base/Log.h"

namespace kite::test {

namespace {

std::vector<std::string>& capturedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void captureLine(const char* line)
{
    std::string text(line);
    // Takes off one line feed at most: "a\n\n" is stored as "a\n".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    capturedLines().push_back(text);
}

} // namespace

LogCapture::LogCapture()
{
    capturedLines().clear();
    detail::setLogSink(captureLine);
}

LogCapture::~LogCapture()
{
    detail::setLogSink(nullptr);
    capturedLines().clear();
}

const std::vector<std::string>& LogCapture::lines() const
{
    return capturedLines();
}

bool LogCapture::contains(const std::string& text) const
{
    for (const std::string& line : capturedLines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace kite::test
