/*
 * Splits and strips text by sets of single characters; both splitters append to the caller's
 * vector without clearing it.
 */
#include "update/LocalDB.h"

#include <algorithm>
#include <cstring>

int LocalDB::splitString(std::string text, std::vector<std::string>& parts, const char* delimiters)
{
    if (!delimiters)
        return 0;
    size_t begin = 0;
    if (*delimiters) {
        for (size_t at; (at = text.find_first_of(delimiters, begin)) != std::string::npos; begin = at + 1)
            parts.emplace_back(text, begin, at - begin);
    }
    // Runs even when nothing matched, so an empty text still yields one empty part.
    parts.emplace_back(text, begin);
    return static_cast<int>(parts.size());
}

std::string& LocalDB::stringTrimAll(std::string& text, const char* characters)
{
    if (!characters || !*characters)
        return text;
    // strchr also matches the terminator, so without the '\0' test embedded zero bytes would go
    // too.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [characters](char c) { return c != '\0' && std::strchr(characters, c); }),
               text.end());
    return text;
}

int LocalDB::strtoken2Vec(const char* text, const char* delimiters, std::vector<std::string>& parts,
                          TokenCallback callback, const char* argument)
{
    if (!text || !delimiters)
        return 0;
    // strtok_r writes zero bytes over delimiters, hence the copy.
    std::string copy(text);
    int count = 0;
    char* rest = nullptr;
    for (char* token = strtok_r(copy.data(), delimiters, &rest); token; token = strtok_r(nullptr, delimiters, &rest)) {
        parts.emplace_back(token);
        ++count;
        // The callback gets the stored element itself, so its edits stay in `parts`.
        if (callback && argument)
            callback(parts.back(), argument);
    }
    return count;
}
