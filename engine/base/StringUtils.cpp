#include "base/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/ConvertUTF.h"

namespace kite {
namespace StringUtils {

std::string format(const char* format, ...)
{
    const size_t bufferSize = static_cast<size_t>(kMaxFormatLength) + 1;
    char* buffer = static_cast<char*>(std::malloc(bufferSize));
    if (!buffer)
        return std::string();

    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, bufferSize, format, args);
    va_end(args);

    std::string result = written >= 0 ? std::string(buffer) : std::string();
    std::free(buffer);
    return result;
}

std::string toString(int value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string toString(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16)
{
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }

    // One unit per input byte is always enough; the extra zero unit ends the text.
    std::vector<char16_t> buffer(utf8.size() + 1, 0);
    char* cursor = reinterpret_cast<char*>(buffer.data());
    const UTF8* error = nullptr;
    if (!ConvertUTF8toWide(2, utf8, cursor, error))
        return false;

    // An embedded NUL ends the text, as it would for a C string.
    outUtf16 = std::u16string(buffer.data());
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8)
{
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    return convertUTF16ToUTF8String(utf16, outUtf8);
}

int getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF)     // CJK and Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)  // description characters, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)  // Bopomofo, Hangul compatibility jamo, Kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)  // strokes, katakana extensions, extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)  // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)  // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)  // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F); // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    size_t keep = str.size();
    while (keep > 0 && isUnicodeSpace(str[keep - 1]))
        --keep;
    str.resize(keep);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    for (size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c)
            return static_cast<int>(i - 1);
    }
    return -1;
}

} // namespace StringUtils
} // namespace kite
