// The UTF conversions: the low-level converters with tight target buffers (strict and lenient),
// the string helpers, and the round trip that a strict conversion of valid text must survive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ConvertUTF.h"
#include "base/StringUtils.h"

using namespace kite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the room of the low-level targets, so running out of room is covered.
    const size_t room = data[0] % 64;
    const UTF8* text = data + 1;
    const UTF8* end = data + size;
    const std::string utf8(reinterpret_cast<const char*>(text), static_cast<size_t>(end - text));

    for (ConversionFlags flags : {strictConversion, lenientConversion}) {
        std::vector<UTF16> units(room);
        const UTF8* source = text;
        UTF16* target = units.data();
        ConvertUTF8toUTF16(&source, end, &target, units.data() + units.size(), flags);
        if (source < text || source > end || target < units.data() || target > units.data() + units.size())
            std::abort();

        std::vector<UTF32> points(room);
        source = text;
        UTF32* target32 = points.data();
        ConvertUTF8toUTF32(&source, end, &target32, points.data() + points.size(), flags);
        if (source < text || source > end || target32 > points.data() + points.size())
            std::abort();

        // The same bytes read as UTF-16 units.
        std::vector<UTF16> aligned(static_cast<size_t>(end - text) / 2);
        if (!aligned.empty())
            std::memcpy(aligned.data(), text, aligned.size() * sizeof(UTF16));
        std::vector<UTF8> bytes(room);
        const UTF16* source16 = aligned.data();
        UTF8* target8 = bytes.data();
        ConvertUTF16toUTF8(&source16, aligned.data() + aligned.size(), &target8, bytes.data() + bytes.size(), flags);
        if (target8 > bytes.data() + bytes.size())
            std::abort();
    }

    const UTF8* cursor = text;
    const bool legal = isLegalUTF8String(&cursor, end);
    const std::string untilNul(utf8.c_str());
    (void)getUTF8StringLength(reinterpret_cast<const UTF8*>(untilNul.c_str()));
    (void)StringUtils::getCharacterCountInUTF8String(utf8);

    for (unsigned width : {1u, 2u, 4u}) {
        std::vector<char> wide((utf8.size() + 1) * width);
        char* result = wide.data();
        const UTF8* error = nullptr;
        ConvertUTF8toWide(width, utf8, result, error);
        if (result < wide.data() || result > wide.data() + wide.size())
            std::abort();
    }

    std::u16string utf16;
    const bool converted = StringUtils::UTF8ToUTF16(utf8, utf16);
    if (converted != legal)
        std::abort();
    // Valid text comes back unchanged up to its first NUL, unless it starts with a character that
    // the UTF-16 reader takes as a byte-order mark.
    if (converted && !(utf16.size() > 0 && (utf16[0] == 0xFEFF || utf16[0] == 0xFFFE))) {
        std::string back;
        if (!StringUtils::UTF16ToUTF8(utf16, back) || back != untilNul)
            std::abort();
    }
    if (converted) {
        std::vector<char16_t> trimmed(utf16.begin(), utf16.end());
        StringUtils::trimUTF16Vector(trimmed);
        (void)StringUtils::getIndexOfLastNotChar16(trimmed, u' ');
    }

    std::u16string raw(static_cast<size_t>(end - text) / 2, u'\0');
    if (!raw.empty())
        std::memcpy(raw.data(), text, raw.size() * sizeof(char16_t));
    std::string out;
    StringUtils::UTF16ToUTF8(raw, out);
    convertUTF16ToUTF8String(raw, out);
    return 0;
}
