#pragma once

#include <string>
#include <vector>

namespace kite {
namespace StringUtils {

// Longest result of format, in characters; longer results are cut.
constexpr int kMaxFormatLength = 100 * 1024 - 1;

// printf-style formatting; an empty string when no work buffer can be had.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The value as a default-configured string stream writes it (floats with 6 significant digits).
std::string toString(int value);
std::string toString(float value);

// Strict conversions. On ill-formed input UTF8ToUTF16 leaves outUtf16 alone and UTF16ToUTF8
// clears outUtf8; both answer false.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// Code points in the text up to its first NUL; 0 when the text holds any ill-formed sequence.
int getCharacterCountInUTF8String(const std::string& utf8);

// White_Space code points that fit one UTF-16 unit.
bool isUnicodeSpace(char16_t ch);

// CJK ideographs, syllables, radicals, kana and punctuation blocks that lines may break between.
bool isCJKUnicode(char16_t ch);

// Drops the trailing run of white space.
void trimUTF16Vector(std::vector<char16_t>& str);

// Index of the last unit that differs from c, or -1.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

} // namespace StringUtils
} // namespace kite
