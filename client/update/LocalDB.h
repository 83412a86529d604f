#pragma once

#include <string>
#include <vector>

// String helpers of the updater's version parsing and the launcher's platform information.
class LocalDB
{
public:
    // Called with each token just appended and the caller's argument.
    using TokenCallback = std::string& (*)(std::string& token, const char* argument);

    // Splits at each delimiter character, keeping empty parts ("a,,b," gives a, "", b, "").
    // Returns the size of `parts` (earlier elements count too); 0 for null delimiters.
    static int splitString(std::string text, std::vector<std::string>& parts, const char* delimiters);
    // Removes every occurrence of the characters.
    static std::string& stringTrimAll(std::string& text, const char* characters);
    // Splits into tokens separated by runs of delimiters (no empty token) and returns how many
    // were appended; the callback, when it and its argument are given, sees each token.
    static int strtoken2Vec(const char* text, const char* delimiters, std::vector<std::string>& parts,
                            TokenCallback callback, const char* argument);
};
