#pragma once

#include <cstddef>
#include <string>

// Internal to the text field widgets: lengths there count UTF-8 characters, not bytes.
namespace kite::ui::detail {

inline bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

inline int characterCount(const std::string& text)
{
    int count = 0;
    for (char c : text) {
        if (!isContinuationByte(c))
            ++count;
    }
    return count;
}

// The first count UTF-8 characters of text.
inline std::string firstCharacters(const std::string& text, int count)
{
    size_t end = 0;
    int seen = 0;
    while (end < text.size()) {
        if (!isContinuationByte(text[end])) {
            if (seen == count)
                break;
            ++seen;
        }
        ++end;
    }
    return text.substr(0, end);
}

} // namespace kite::ui::detail
