/*
 * Encodes code points and looks up their case and display width in range tables. The case
 * functions go through convert_char and the width function through find_in_range. Both bisect with
 * findRecord and then ask covers whether the record's step really hits the code point. The
 * bisection needs each table sorted by code point, with spans that do not overlap.
 */
#include "lua/Utf8Text.h"

#include <cstring>

#include "lua/Utf8Tables.h"

size_t utf8_encode(uint32_t cp, char* out)
{
    if (cp <= 0x7F) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp <= 0x7FF) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp <= 0xFFFF) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    // Continuation bytes from the low end; the lead byte's room for payload halves with each one.
    char bytes[kUtf8MaxEncoded];
    size_t n = 0;
    // For 0x1F600 the loop stores 0x80, 0x98 and 0x9F while mask falls from 0x3F to 0x07. cp is
    // then 0, so the lead byte becomes 0xF0 and the result is F0 9F 98 80.
    uint32_t mask = 0x3F;
    do {
        bytes[kUtf8MaxEncoded - 1 - n++] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
        mask >>= 1;
    } while (cp > mask);
    bytes[kUtf8MaxEncoded - 1 - n++] = static_cast<char>(((mask << 1) ^ 0xFE) | cp);
    std::memcpy(out, bytes + kUtf8MaxEncoded - n, n);
    return n;
}

namespace {

// The record whose span holds cp, or null.
template <typename Record> const Record* findRecord(const Record* table, size_t size, uint32_t cp)
{
    size_t lo = 0;
    size_t hi = size;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (table[mid].last < cp)
            lo = mid + 1;
        else if (table[mid].first > cp)
            hi = mid;
        else
            return &table[mid];
    }
    return nullptr;
}

template <typename Record> bool covers(const Record& r, uint32_t cp)
{
    // Step 0 matches only the first code point and is tested first because the modulo would divide
    // by zero. With first 0x100 and step 2, 0x102 is covered and 0x103 is not.
    return r.step == 0 ? cp == r.first : (cp - r.first) % r.step == 0;
}

} // namespace

bool find_in_range(const Utf8Range* table, size_t size, uint32_t cp)
{
    const Utf8Range* r = findRecord(table, size, cp);
    return r && covers(*r, cp);
}

uint32_t convert_char(const Utf8Conversion* table, size_t size, uint32_t cp)
{
    const Utf8Conversion* r = findRecord(table, size, cp);
    // The sum is made in 64 bits, so an offset can move the code point down as well as up.
    return r && covers(*r, cp) ? static_cast<uint32_t>(static_cast<int64_t>(cp) + r->offset) : cp;
}

uint32_t utf8_tolower(uint32_t cp)
{
    return convert_char(tolower_table, tolower_table_size, cp);
}

uint32_t utf8_toupper(uint32_t cp)
{
    return convert_char(toupper_table, toupper_table_size, cp);
}

uint32_t utf8_totitle(uint32_t cp)
{
    return convert_char(totitle_table, totitle_table_size, cp);
}

uint32_t utf8_tofold(uint32_t cp)
{
    return convert_char(tofold_table, tofold_table_size, cp);
}

int utf8_width(uint32_t cp, bool ambiguousIsSingle)
{
    // The order matters: a code point found in several tables gets the width of the first one
    // tested.
    if (find_in_range(doublewidth_table, doublewidth_table_size, cp))
        return 2;
    if (find_in_range(ambiwidth_table, ambiwidth_table_size, cp))
        return ambiguousIsSingle ? 1 : 2;
    if (find_in_range(compose_table, compose_table_size, cp))
        return 0;
    if (find_in_range(unprintable_table, unprintable_table_size, cp))
        return 0;
    return 1;
}
