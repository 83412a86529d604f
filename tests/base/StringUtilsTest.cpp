/*
 * Pins the text helpers and the lower-level UTF converters to fixed tables: formatting, number
 * printing, UTF-8, UTF-16 and UTF-32 conversion, legality, character counts, space and CJK
 * classes, and trimming. Valid and ill-formed input sit side by side in the tables, because what
 * happens to the output on failure is part of the contract. The converter tests also check where
 * the source and target pointers stop, which lets a caller resume or report an error. A local
 * encoder builds the round-trip text, so the library is not compared with itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ConvertUTF.h"
#include "base/StringUtils.h"

using namespace kite;

namespace {

// Independent encoder for the round-trip test.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogate values would pass through this branch and come out as ill-formed UTF-8, so
        // callers have to leave them out.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+1F600 takes this branch: its six-bit groups 0, 0x1F, 0x18 and 0 give F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

TEST(StringUtilsTest, FormatWritesAndCutsAtTheBufferSize)
{
    EXPECT_EQ(StringUtils::format("<Action | Tag = %d", 7), "<Action | Tag = 7");
    // The width of 5 counts the point and both decimals, so 3.14 gets one leading zero.
    EXPECT_EQ(StringUtils::format("%s-%05.2f", "x", 3.14159), "x-03.14");
    EXPECT_EQ(StringUtils::format("%s", ""), "");

    const std::string huge(200000, 'q');
    const std::string cut = StringUtils::format("ab%s", huge.c_str());
    // 102399 is 100 * 1024 less one for the terminator. Longer text is cut there and returned, not
    // refused.
    ASSERT_EQ(cut.size(), 102399u);
    EXPECT_EQ(cut.substr(0, 3), "abq");
    EXPECT_EQ(cut.back(), 'q');

    // Exactly at the limit nothing is lost.
    const std::string fits(102399, 'z');
    EXPECT_EQ(StringUtils::format("%s", fits.c_str()), fits);
}

TEST(StringUtilsTest, ToStringUsesStreamDefaults)
{
    EXPECT_EQ(StringUtils::toString(0), "0");
    EXPECT_EQ(StringUtils::toString(-42), "-42");
    EXPECT_EQ(StringUtils::toString(2147483647), "2147483647");

    // Streams print six significant digits by default: 1234567 needs seven and turns into
    // 1.23457e+06, while 100000 just fits.
    const std::pair<float, const char*> floats[] = {
        {1.5f, "1.5"}, {100000.0f, "100000"}, {1234567.0f, "1.23457e+06"}, {0.1f, "0.1"}, {-2.0f, "-2"},
        {0.0f, "0"},   {1e-5f, "1e-05"},      {3.14159265f, "3.14159"},
    };
    for (auto [value, text] : floats)
        EXPECT_EQ(StringUtils::toString(value), text) << value;
}

TEST(StringUtilsTest, UTF8ToUTF16Vectors)
{
    struct Case
    {
        const char* name;
        std::string in;
        bool ok;
        std::u16string out;
    };
    // A pair is derived by taking 0x10000 off the code point: 0x1F600 leaves 0xF600, whose upper
    // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. Among the refused forms,
    // C0 AF would decode to a slash in two bytes instead of one, ED A0 80 to the surrogate 0xD800,
    // and F4 90 80 80 to 0x110000, one past the last code point.
    const Case cases[] = {
        {"empty", "", true, u""},
        {"ascii", "Kite", true, u"Kite"},
        {"two-byte", "\xC3\xA9", true, u"\u00E9"},
        {"three-byte", "\xE4\xB8\x80", true, u"\u4E00"},
        {"four-byte", "\xF0\x9F\x98\x80", true, std::u16string{0xD83D, 0xDE00}},
        {"max code point", "\xF4\x8F\xBF\xBF", true, std::u16string{0xDBFF, 0xDFFF}},
        {"embedded NUL ends the text", std::string("a\0b", 3), true, u"a"},
        {"lone lead byte", "\xC3", false, u""},
        {"truncated at end", "ab\xE4\xB8", false, u""},
        {"encoded surrogate", "\xED\xA0\x80", false, u""},
        {"encoded low surrogate", "\xED\xBF\xBF", false, u""},
        {"overlong slash", "\xC0\xAF", false, u""},
        {"overlong three-byte", "\xE0\x80\xAF", false, u""},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, u""},
        {"lone continuation", "a\x80", false, u""},
        {"bad continuation", "\xC3\x41", false, u""},
        {"ED with ASCII second byte", "\xED\x41\x80", false, u""},
        {"F4 with ASCII second byte", "\xF4\x41\x80\x80", false, u""},
        {"FF byte", "\xFF", false, u""},
    };
    for (const Case& c : cases) {
        // The old text makes a failed call visible if it clears or partly fills the output.
        std::u16string out = u"previous";
        EXPECT_EQ(StringUtils::UTF8ToUTF16(c.in, out), c.ok) << c.name;
        // A failed conversion leaves the caller's text as it was.
        EXPECT_EQ(out, c.ok ? c.out : u"previous") << c.name;
    }
}

TEST(StringUtilsTest, UTF16ToUTF8Vectors)
{
    struct Case
    {
        const char* name;
        std::u16string in;
        bool ok;
        std::string out;
    };
    // A leading 0xFEFF is dropped. A leading 0xFFFE is the same mark with its bytes swapped, so
    // each following unit is swapped before use: 0x4100 becomes 0x0041, and 0x3DD8 becomes 0xD83D.
    // Past the first position 0xFEFF is an ordinary character and is encoded as EF BB BF.
    const Case cases[] = {
        {"empty", u"", true, ""},
        {"ascii", u"Kite", true, "Kite"},
        {"byte-order mark dropped", std::u16string{0xFEFF, 0x0041}, true, "A"},
        {"byte-swapped text", std::u16string{0xFFFE, 0x4100}, true, "A"},
        {"byte-swapped pair", std::u16string{0xFFFE, 0x3DD8, 0x00DE}, true, "\xF0\x9F\x98\x80"},
        {"mark alone", std::u16string{0xFEFF}, true, ""},
        {"mark only at the start", std::u16string{0x0041, 0xFEFF}, true, "A\xEF\xBB\xBF"},
        {"two-byte", u"\u00E9", true, "\xC3\xA9"},
        {"surrogate pair", std::u16string{0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string{0xD800}, false, ""},
        {"lone low surrogate", std::u16string{0xDC00}, false, ""},
        {"high then letter", std::u16string{0xD800, 0x0041}, false, ""},
        {"reversed pair", std::u16string{0xDE00, 0xD83D}, false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(StringUtils::UTF16ToUTF8(c.in, out), c.ok) << c.name;
        // Failure leaves an empty string here, whereas UTF8ToUTF16 keeps the caller's old text.
        // Callers cannot treat the two directions alike.
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST(StringUtilsTest, EveryScalarValueRoundTrips)
{
    std::string utf8;
    std::u16string expected;
    // Starts at 1 because a NUL would end the text. With U+0001 in front, the later U+FEFF and
    // U+FFFE are not taken for byte-order marks either.
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Surrogates are no scalar values, and encoding one would make the whole conversion fail.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        appendUtf8(utf8, cp);
        if (cp < 0x10000) {
            expected += static_cast<char16_t>(cp);
        } else {
            // The ten upper bits go into the high surrogate and the ten lower bits into the low
            // one; U+10FFFF gives 0xDBFF, 0xDFFF.
            expected += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            expected += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(utf8, utf16));
    ASSERT_EQ(utf16, expected);
    std::string back;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
    EXPECT_EQ(back, utf8);
    // One character for each value from 1 to 0x10FFFF, less the 0x800 skipped surrogates.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(utf8), 0x10FFFF - 0x800);
}

TEST(StringUtilsTest, ConvertersReportWhereAndWhyTheyStopped)
{
    // A truncated sequence: sourceExhausted, with the source left at the partial character.
    {
        const UTF8 in[] = {'a', 0xE4, 0xB8};
        UTF16 out[4] = {};
        const UTF8* src = in;
        UTF16* dst = out;
        EXPECT_EQ(ConvertUTF8toUTF16(&src, in + 3, &dst, out + 4, strictConversion), sourceExhausted);
        // Both pointers stop after the last whole character, so a caller can add the missing bytes
        // and go on from here.
        EXPECT_EQ(src, in + 1);
        EXPECT_EQ(dst, out + 1);
    }
    // No room for the second half of a pair: targetExhausted, the character is not consumed.
    {
        const UTF8 in[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
        UTF16 out[2] = {};
        const UTF8* src = in;
        UTF16* dst = out;
        // The letter takes one of the two units and the pair needs two, so half a pair must not be
        // written.
        EXPECT_EQ(ConvertUTF8toUTF16(&src, in + 5, &dst, out + 2, strictConversion), targetExhausted);
        EXPECT_EQ(src, in + 1);
        EXPECT_EQ(dst, out + 1);
    }
    // Encoded surrogates are ill-formed UTF-8 in either mode.
    {
        const UTF8 in[] = {'y', 0xED, 0xA0, 0x80, 'z'};
        UTF16 out[5] = {};
        const UTF8* src = in;
        UTF16* dst = out;
        EXPECT_EQ(ConvertUTF8toUTF16(&src, in + 5, &dst, out + 5, lenientConversion), sourceIllegal);
        EXPECT_EQ(src, in + 1);
        EXPECT_EQ(dst, out + 1);
    }
    // Lenient mode passes an unpaired UTF-16 surrogate through instead of failing.
    {
        const UTF16 in[] = {0xD800, u'A'};
        UTF8 out[8] = {};
        const UTF16* src = in;
        UTF8* dst = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&src, in + 2, &dst, out + 8, lenientConversion), conversionOK);
        // The lone surrogate comes out as ED A0 80, which ConvertUTF8toUTF16 refuses in both
        // modes. Lenient output may therefore not convert back.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(dst - out)), "\xED\xA0\x80"
                                                                                             "A");
        // The first call moved both pointers; without resetting them the strict call would start
        // at the end of the input.
        src = in;
        dst = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&src, in + 2, &dst, out + 8, strictConversion), sourceIllegal);
        EXPECT_EQ(src, in);
    }
    // UTF-16 to UTF-8: a high surrogate at the end may be completed later.
    {
        const UTF16 in[] = {u'a', 0xD83D};
        UTF8 out[8] = {};
        const UTF16* src = in;
        UTF8* dst = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&src, in + 2, &dst, out + 8, strictConversion), sourceExhausted);
        EXPECT_EQ(src, in + 1);
    }
    // Not enough room for a three-byte character.
    {
        const UTF16 in[] = {0x4E00};
        UTF8 out[2] = {};
        const UTF16* src = in;
        UTF8* dst = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&src, in + 1, &dst, out + 2, strictConversion), targetExhausted);
        EXPECT_EQ(src, in);
        EXPECT_EQ(dst, out);
    }
    // UTF-8 to UTF-32.
    {
        const UTF8 in[] = {0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9, 0xED, 0xA0, 0x80};
        UTF32 out[4] = {};
        const UTF8* src = in;
        UTF32* dst = out;
        // Four bytes and then two bytes convert to one unit each. The encoded surrogate stops the
        // run at offset 6, and the two finished characters stay in the output.
        EXPECT_EQ(ConvertUTF8toUTF32(&src, in + 9, &dst, out + 4, strictConversion), sourceIllegal);
        EXPECT_EQ(dst - out, 2);
        EXPECT_EQ(out[0], 0x1F600u);
        EXPECT_EQ(out[1], 0xE9u);
        EXPECT_EQ(src, in + 6);
    }
}

TEST(StringUtilsTest, LegalityChecks)
{
    const UTF8 good[] = {'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80};
    const UTF8* p = good;
    EXPECT_TRUE(isLegalUTF8String(&p, good + sizeof good));
    EXPECT_EQ(p, good + sizeof good);

    const UTF8 bad[] = {'a', 'b', 0xC0, 0xAF, 'c'};
    p = bad;
    EXPECT_FALSE(isLegalUTF8String(&p, bad + sizeof bad));
    // On failure the pointer rests on the first byte of the bad sequence, after the legal letters.
    EXPECT_EQ(p, bad + 2);

    const UTF8 cut[] = {'a', 0xF0, 0x9F};
    p = cut;
    EXPECT_FALSE(isLegalUTF8String(&p, cut + sizeof cut));
    // A sequence cut off by the end is reported at its lead byte, not at the end of the buffer.
    EXPECT_EQ(p, cut + 1);

    const UTF8 e9[] = {0xC3, 0xA9};
    // The length passed in has to be the one the lead byte calls for: 0xC3 starts two bytes, so 1
    // and 0 are refused.
    EXPECT_TRUE(isLegalUTF8(e9, 2));
    EXPECT_FALSE(isLegalUTF8(e9, 1));
    EXPECT_FALSE(isLegalUTF8(e9, 0));
}

TEST(StringUtilsTest, ConvertUTF8toWideByWidth)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
    {
        // No character needs more units than it has UTF-8 bytes, so this size is enough for every
        // width. The extra zero ends the text for the string constructor below.
        std::vector<char> out(text.size() + 1, 0);
        char* cursor = out.data();
        const UTF8* error = nullptr;
        // The first argument is the size of an output unit in bytes. The cursor is passed by
        // reference and moves past what was written.
        ASSERT_TRUE(ConvertUTF8toWide(1, text, cursor, error));
        EXPECT_EQ(cursor - out.data(), static_cast<long>(text.size()));
        EXPECT_EQ(std::string(out.data()), text);
    }
    {
        std::vector<char32_t> out(text.size() + 1, 0);
        char* cursor = reinterpret_cast<char*>(out.data());
        const UTF8* error = nullptr;
        ASSERT_TRUE(ConvertUTF8toWide(4, text, cursor, error));
        // Seven input bytes hold three characters, hence three 32-bit units. The cursor is a char
        // pointer, so the comparison needs the cast.
        EXPECT_EQ(cursor, reinterpret_cast<char*>(out.data() + 3));
        EXPECT_EQ(std::u32string(out.data()), U"a\u00E9\U0001F600");
    }
    {
        const std::string broken = "ab\xC0\xAF";
        std::vector<char16_t> out(broken.size() + 1, 0);
        char* start = reinterpret_cast<char*>(out.data());
        char* cursor = start;
        const UTF8* error = nullptr;
        // A failed call leaves the cursor where it began and points the error at the first bad
        // byte, here the 0xC0 after two good letters.
        EXPECT_FALSE(ConvertUTF8toWide(2, broken, cursor, error));
        EXPECT_EQ(cursor, start);
        EXPECT_EQ(error, reinterpret_cast<const UTF8*>(broken.data()) + 2);
    }
    {
        char out[8];
        char* cursor = out;
        const UTF8* error = nullptr;
        // No unit type is three bytes wide, so the call is refused even though the text is plain
        // ASCII.
        EXPECT_FALSE(ConvertUTF8toWide(3, "abc", cursor, error));
    }
}

TEST(StringUtilsTest, CharacterCount)
{
    // Ill-formed text counts as 0, not as the length of its good part: two letters before an
    // overlong form still give 0. A result of 0 alone does not tell empty text from broken text.
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xB8\x80"
         "a",
         2},
        {"\xF0\x9F\x98\x80\xC3\xA9", 2},
        {"ab\xE4\xB8", 0}, // truncated at the end
        {"ab\xC0\xAF", 0}, // overlong
        {"a\x80"
         "b",
         0},                             // stray continuation byte
        {std::string("ab\0\xFF", 4), 2}, // counting stops at NUL
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(text), count) << text;
    EXPECT_EQ(getUTF8StringLength(nullptr), 0);
}

TEST(StringUtilsTest, UnicodeSpaceIsExactlyTheWhiteSpaceSet)
{
    const std::vector<char16_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                            0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    std::vector<char16_t> found;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
    // loop. Sweeping all values also catches extra matches, such as 0x200B, which is not in the
    // list.
    for (unsigned int u = 0; u <= 0xFFFF; ++u) {
        if (StringUtils::isUnicodeSpace(static_cast<char16_t>(u)))
            found.push_back(static_cast<char16_t>(u));
    }
    EXPECT_EQ(found, expected);
}

TEST(StringUtilsTest, CJKRangesAndTheirEdges)
{
    // Values on both sides of an edge catch off-by-one bounds: 0x2FDF is in, 0x2FE0 and 0x2FEF are
    // out, 0x2FF0 is in again.
    const std::pair<char16_t, bool> cases[] = {
        {0x4E00, true},  {0xAC00, true},  {0x0041, false}, {0xFF01, false}, {0x2E7F, false}, {0x2E80, true},
        {0x2FDF, true},  {0x2FE0, false}, {0x2FEF, false}, {0x2FF0, true},  {0x30FF, true},  {0x3100, true},
        {0x31BF, true},  {0x31C0, true},  {0x4DFF, true},  {0x9FBF, true},  {0x9FC0, false}, {0xABFF, false},
        {0xD7AF, true},  {0xD7B0, false}, {0xF8FF, false}, {0xF900, true},  {0xFAFF, true},  {0xFB00, false},
        {0xFE2F, false}, {0xFE30, true},  {0xFE4F, true},  {0xFE50, false}, {0x3000, true},  {0x3042, true},
    };
    // The cast makes a failure print a hexadecimal number for the character.
    for (auto [ch, cjk] : cases)
        EXPECT_EQ(StringUtils::isCJKUnicode(ch), cjk) << std::hex << static_cast<int>(ch);
}

TEST(StringUtilsTest, TrimAndLastNotChar)
{
    using Units = std::vector<char16_t>;
    // Only the tail is trimmed; spaces in front or between letters stay. A vector of nothing but
    // spaces becomes empty.
    const std::pair<Units, Units> trims[] = {
        {{u'a', u' ', u'b', 0x3000, u'\t'}, {u'a', u' ', u'b'}},
        {{u' ', u' ', 0x00A0}, {}},
        {{}, {}},
        {{u' ', u'a'}, {u' ', u'a'}},
        {{u'a', 0x2028, u'\n', 0x200A}, {u'a'}},
    };
    for (const auto& [in, out] : trims) {
        // Trimming works in place, and the table is const, so it gets a copy.
        Units units = in;
        StringUtils::trimUTF16Vector(units);
        EXPECT_EQ(units, out);
    }

    struct LastCase
    {
        Units units;
        char16_t c;
        int index;
    };
    // The index is that of the last unit that differs from the given one, or -1 if there is none.
    // A space followed by two letters a, searched with a, gives 0.
    const LastCase lasts[] = {
        {{u'a', u'b', u' ', u' '}, u' ', 1}, {{u' ', u' ', u' '}, u' ', -1}, {{}, u' ', -1}, {{u'x'}, u' ', 0},
        {{u' ', u'a', u'a'}, u'a', 0},
    };
    for (const LastCase& c : lasts)
        EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(c.units, c.c), c.index);
}
