#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua/Utf8Tables.h"
#include "lua/Utf8Text.h"

namespace {

struct RangeTable
{
    const char* name;
    const Utf8Range* rows;
    size_t size;
    size_t expected;
};

struct ConversionTable
{
    const char* name;
    const Utf8Conversion* rows;
    size_t size;
    size_t expected;
};

// Record counts of the generated tables. Three differ from the counts of the tables built from
// Unicode 7.0.0 data alone (in brackets); the source rows that explain it:
// - doublewidth 110 (35 with Unicode 7.0.0 widths) and ambiwidth 138 (135): easta 7.0.0 carries
//   Unicode 15.0.0 widths, where the emoji rows are W since 9.0.0 (231A..231B, 1F300..1F320 ...)
//   and later blocks add W rows (16FE0.., 17000..187F7, 1B000..); the ambiguous table also leaves
//   out the combining marks its source lists (0300..036F, FE00..FE0F, E0100..E01EF), which are 0 wide.
// - cntrl 20 (23): Cc, Cf and Co give 20 records; three more would come from the surrogate
//   First/Last rows (D800/DB7F, DB80/DBFF, DC00/DFFF) taken as single code points, and Cs is not
//   one of the class's categories.
const ConversionTable kConversions[] = {
    {"tolower_table", tolower_table, tolower_table_size, 156},
    {"toupper_table", toupper_table, toupper_table_size, 162},
    {"totitle_table", totitle_table, totitle_table_size, 164},
    {"tofold_table", tofold_table, tofold_table_size, 168},
};

const RangeTable kRanges[] = {
    {"doublewidth_table", doublewidth_table, doublewidth_table_size, 110},
    {"ambiwidth_table", ambiwidth_table, ambiwidth_table_size, 138},
    {"compose_table", compose_table, compose_table_size, 234},
    {"unprintable_table", unprintable_table, unprintable_table_size, 15},
    {"alpha_table", alpha_table, alpha_table_size, 569},
    {"cntrl_table", cntrl_table, cntrl_table_size, 20},
    {"digit_table", digit_table, digit_table_size, 50},
    {"graph_table", graph_table, graph_table_size, 691},
    {"lower_table", lower_table, lower_table_size, 151},
    {"punct_table", punct_table, punct_table_size, 178},
    {"space_table", space_table, space_table_size, 7},
    {"upper_table", upper_table, upper_table_size, 139},
    {"alnum_extend_table", alnum_extend_table, alnum_extend_table_size, 107},
    {"xdigit_table", xdigit_table, xdigit_table_size, 6},
};

// Sorted, without overlaps, each record's last reached from its first by whole steps: what the
// bisection relies on.
template <typename Record> void expectSearchable(const char* name, const Record* rows, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const Record& r = rows[i];
        EXPECT_LE(r.first, r.last) << name << " row " << i;
        if (r.step == 0) {
            EXPECT_EQ(r.first, r.last) << name << " row " << i;
        } else {
            EXPECT_EQ((r.last - r.first) % r.step, 0u) << name << " row " << i;
        }
        if (i > 0) {
            EXPECT_LT(rows[i - 1].last, r.first) << name << " row " << i;
        }
    }
}

bool hasRow(const Utf8Conversion* rows, size_t size, Utf8Conversion row)
{
    for (size_t i = 0; i < size; ++i) {
        if (rows[i].first == row.first && rows[i].last == row.last && rows[i].step == row.step &&
            rows[i].offset == row.offset)
            return true;
    }
    return false;
}

bool hasRow(const Utf8Range* rows, size_t size, Utf8Range row)
{
    for (size_t i = 0; i < size; ++i) {
        if (rows[i].first == row.first && rows[i].last == row.last && rows[i].step == row.step)
            return true;
    }
    return false;
}

TEST(Utf8TablesTest, CountsAndOrder)
{
    for (const ConversionTable& t : kConversions) {
        EXPECT_EQ(t.size, t.expected) << t.name;
        expectSearchable(t.name, t.rows, t.size);
    }
    for (const RangeTable& t : kRanges) {
        EXPECT_EQ(t.size, t.expected) << t.name;
        expectSearchable(t.name, t.rows, t.size);
    }
}

TEST(Utf8TablesTest, TellingRows)
{
    const struct
    {
        const char* table;
        const Utf8Conversion* rows;
        size_t size;
        Utf8Conversion row;
    } conversions[] = {
        {"tolower", tolower_table, tolower_table_size, {0x41, 0x5A, 1, 32}},
        {"tolower", tolower_table, tolower_table_size, {0x100, 0x12E, 2, 1}},
        {"tolower", tolower_table, tolower_table_size, {0x130, 0x130, 1, -199}},
        {"tolower", tolower_table, tolower_table_size, {0x2CF2, 0xA640, 31054, 1}},
        {"toupper", toupper_table, toupper_table_size, {0x61, 0x7A, 1, -32}},
        {"toupper", toupper_table, toupper_table_size, {0xB5, 0xB5, 1, 743}},
        {"totitle", totitle_table, totitle_table_size, {0x1C4, 0x1C4, 1, 1}},
        {"totitle", totitle_table, totitle_table_size, {0x1C5, 0x1C5, 1, 0}},
        {"totitle", totitle_table, totitle_table_size, {0x1C6, 0x1C6, 1, -1}},
        {"tofold", tofold_table, tofold_table_size, {0xB5, 0xB5, 1, 775}},
        {"tofold", tofold_table, tofold_table_size, {0x17F, 0x17F, 1, -268}},
    };
    for (const auto& c : conversions)
        EXPECT_TRUE(hasRow(c.rows, c.size, c.row)) << c.table << " " << std::hex << c.row.first;

    const Utf8Range& wideFirst = doublewidth_table[0];
    const Utf8Range& wideLast = doublewidth_table[doublewidth_table_size - 1];
    EXPECT_TRUE(wideFirst.first == 0x1100 && wideFirst.last == 0x115F && wideFirst.step == 1);
    EXPECT_TRUE(wideLast.first == 0x30000 && wideLast.last == 0x3FFFD && wideLast.step == 1);
    EXPECT_EQ(ambiwidth_table[0].first, 0xA1u);
    EXPECT_EQ(ambiwidth_table[ambiwidth_table_size - 1].last, 0x10FFFDu);
    EXPECT_EQ(compose_table[0].first, 0x300u);
    EXPECT_TRUE(hasRow(unprintable_table, unprintable_table_size, {0xAD, 0x34F, 674}));
    EXPECT_TRUE(hasRow(unprintable_table, unprintable_table_size, {0xE0000, 0xE0FFF, 1}));

    // The white space class holds exactly its 25 code points; the hex digits their 6 ranges.
    std::vector<uint32_t> spaces;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (find_in_range(space_table, space_table_size, cp))
            spaces.push_back(cp);
    }
    const std::vector<uint32_t> expectedSpaces = {
        0x9,    0xA,    0xB,    0xC,    0xD,    0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
        0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    EXPECT_EQ(spaces, expectedSpaces);
    const Utf8Range hex[] = {{0x30, 0x39, 1},     {0x41, 0x46, 1},     {0x61, 0x66, 1},
                             {0xFF10, 0xFF19, 1}, {0xFF21, 0xFF26, 1}, {0xFF41, 0xFF46, 1}};
    for (const Utf8Range& r : hex)
        EXPECT_TRUE(hasRow(xdigit_table, xdigit_table_size, r)) << std::hex << r.first;
}

// A record with a step covers its first code point and whole steps from it, nothing in between.
TEST(Utf8TablesTest, LookupsFollowSteps)
{
    const struct
    {
        uint32_t cp;
        bool unprintable;
    } members[] = {
        {0xAC, false},   {0xAD, true},    {0xAE, false},    {0x34E, false},    {0x34F, true}, {0x350, false},
        {0xE0000, true}, {0xE0FFF, true}, {0xE1000, false}, {0x10FFFF, false}, {0x0, false},  {0xFFFFFFFF, false},
    };
    for (const auto& m : members)
        EXPECT_EQ(find_in_range(unprintable_table, unprintable_table_size, m.cp), m.unprintable) << std::hex << m.cp;

    const struct
    {
        uint32_t (*map)(uint32_t);
        uint32_t from;
        uint32_t to;
    } maps[] = {
        {utf8_tolower, 0x41, 0x61},
        {utf8_tolower, 0x5A, 0x7A},
        {utf8_tolower, 0x5B, 0x5B},
        {utf8_tolower, 0x100, 0x101},
        {utf8_tolower, 0x101, 0x101},
        {utf8_tolower, 0x12E, 0x12F},
        {utf8_tolower, 0x130, 0x69},
        {utf8_tolower, 0x2CF2, 0x2CF3},
        {utf8_tolower, 0xA640, 0xA641},
        {utf8_tolower, 0x5000, 0x5000},
        {utf8_tolower, 0xFFFFFFFF, 0xFFFFFFFF},
        {utf8_toupper, 0xB5, 0x39C},
        {utf8_toupper, 0x1C5, 0x1C4},
        {utf8_totitle, 0x1C4, 0x1C5},
        {utf8_totitle, 0x1C6, 0x1C5},
        {utf8_totitle, 0x61, 0x41},
        {utf8_tofold, 0xB5, 0x3BC},
        {utf8_tofold, 0x17F, 0x73},
        {utf8_tofold, 0x1E9E, 0xDF},
        {utf8_tofold, 0x3C2, 0x3C3},
    };
    for (const auto& m : maps)
        EXPECT_EQ(m.map(m.from), m.to) << std::hex << m.from;
}

TEST(Utf8TablesTest, Widths)
{
    const struct
    {
        uint32_t cp;
        int single; // ambiguous counted single
        int doubled;
    } widths[] = {
        {0x41, 1, 1},   {0x4E00, 2, 2},  {0xFF21, 2, 2},   {0x1100, 2, 2},  {0x115F, 2, 2},  {0x3FFFD, 2, 2},
        {0xA1, 1, 2},   {0x3B1, 1, 2},   {0x10FFFD, 1, 2}, {0x300, 0, 0},   {0x36F, 0, 0},   {0xFE0F, 0, 0},
        {0x200B, 0, 0}, {0xE0001, 0, 0}, {0xAD, 1, 2},     {0x1F600, 2, 2}, {0x3FFFE, 1, 1},
    };
    for (const auto& w : widths) {
        EXPECT_EQ(utf8_width(w.cp, true), w.single) << std::hex << w.cp;
        EXPECT_EQ(utf8_width(w.cp, false), w.doubled) << std::hex << w.cp;
    }
}

// The decoder reads no further than the end it is given: a sequence cut by the end, or with a
// byte that is not a continuation, is its lead byte alone.
TEST(Utf8TextTest, Decode)
{
    const struct
    {
        std::string bytes;
        size_t end; // bytes the decoder may read
        uint32_t cp;
        size_t length;
    } cases[] = {
        {"A", 1, 0x41, 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xE4\xB8\x80", 3, 0x4E00, 3},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 5, 0x200000, 5},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 6, 0x7FFFFFFF, 6},
        {"\xC0\x80", 2, 0, 2},
        {"\xED\xA0\x80", 3, 0xD800, 3},
        {"\xF4\x90\x80\x80", 4, 0x110000, 4},
        {"\x80", 1, 0x80, 1},
        {"\xBF", 1, 0xBF, 1},
        {"\xFE\x83\xBF", 3, 0xFE, 1},
        {"\xFF", 1, 0xFF, 1},
        {"\xC3\xA9", 1, 0xC3, 1},
        {"\xE4\xB8\x80", 2, 0xE4, 1},
        {"\xF0\x9F\x98\x80", 3, 0xF0, 1},
        {"\xC3\x41", 2, 0xC3, 1},
        {"\xE4\xB8\xC3", 3, 0xE4, 1},
        {"\xC3\xA9", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The bytes past the end are poisoned: a read of them would show as a wrong decode.
        std::string buffer = c.bytes.substr(0, c.end) + std::string(8, '\x80');
        uint32_t cp = 12345;
        const size_t length = utf8_decode(buffer.data(), buffer.data() + c.end, &cp);
        EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.bytes) << " end " << c.end;
        EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes) << " end " << c.end;
    }
}

TEST(Utf8TextTest, Encode)
{
    const struct
    {
        uint32_t cp;
        std::string bytes;
    } cases[] = {
        {0x0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xFF, "\xC3\xBF"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, "\xFE\x82\x80\x80\x80\x80\x80"},
        {0xFFFFFFFF, "\xFE\x83\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        char out[kUtf8MaxEncoded];
        const size_t n = utf8_encode(c.cp, out);
        EXPECT_EQ(std::string(out, n), c.bytes) << std::hex << c.cp;
        // Every value below 2^31 decodes back to itself.
        if (c.cp < 0x80000000u) {
            uint32_t back;
            EXPECT_EQ(utf8_decode(out, out + n, &back), n);
            EXPECT_EQ(back, c.cp);
        }
    }
}

} // namespace
