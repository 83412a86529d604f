#include "lua/EmailAddress.h"

#include <cstring>
#include <string>

#include <regex.h>

namespace {

// Inside the brackets the backslashes are plain bytes, so "\-_" is the range from '\' to '_'.
const char kPattern[] = "([0-9A-Za-z\\-_\\.]+)@([0-9a-z]+\\.[a-z]{2,3}(\\.[a-z]{2})?)";

} // namespace

bool isEmailAddress(const char* text, size_t length)
{
    if (!text || length == 0)
        return false;
    // The matcher reads up to a zero byte; any length is matched whole.
    const void* zero = std::memchr(text, 0, length);
    const std::string subject(text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length);
    if (subject.empty())
        return false;
    // Compiled once; regexec on a compiled pattern is safe from several threads.
    static regex_t expression;
    static const bool compiled = regcomp(&expression, kPattern, REG_EXTENDED) == 0;
    return compiled && regexec(&expression, subject.c_str(), 0, nullptr, 0) == 0;
}
