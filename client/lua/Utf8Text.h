#pragma once

#include <cstddef>
#include <cstdint>

struct Utf8Range;
struct Utf8Conversion;

// Decoding, encoding and table look-ups of the UTF-8 Lua module. Malformed text is never
// rejected: a byte that does not start a complete sequence is one character of its byte value.

// The longest encoding add_utf8char produces (0xFE and six continuation bytes).
constexpr size_t kUtf8MaxEncoded = 7;

inline bool utf8_iscont(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point at s and its length in bytes, reading no further than e: 0 and 0 at or past e.
// Overlong forms, surrogates and values above 0x10FFFF decode as they are.
inline size_t utf8_decode(const char* s, const char* e, uint32_t* cp)
{
    if (s >= e) {
        *cp = 0;
        return 0;
    }
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c < 0xC0 || c >= 0xFE) {
        *cp = c;
        return 1;
    }
    size_t need;
    uint32_t value;
    if (c < 0xE0) {
        need = 1;
        value = c & 0x1F;
    } else if (c < 0xF0) {
        need = 2;
        value = c & 0x0F;
    } else if (c < 0xF8) {
        need = 3;
        value = c & 0x07;
    } else if (c < 0xFC) {
        need = 4;
        value = c & 0x03;
    } else {
        need = 5;
        value = c & 0x01;
    }
    if (static_cast<size_t>(e - s) <= need) {
        *cp = c;
        return 1;
    }
    for (size_t k = 1; k <= need; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[k]);
        if (!utf8_iscont(b)) {
            *cp = c;
            return 1;
        }
        value = (value << 6) | (b & 0x3F);
    }
    *cp = value;
    return need + 1;
}

// Length in bytes of the character at s (1 for a malformed byte), at most e - s; 0 at e.
inline size_t utf8_charlen(const char* s, const char* e)
{
    if (s < e && static_cast<unsigned char>(*s) < 0xC0)
        return 1;
    uint32_t cp;
    return utf8_decode(s, e, &cp);
}

// Writes the encoding of cp to out (kUtf8MaxEncoded bytes of room) and returns its length. Values
// above 0x10FFFF keep the extended forms of up to 6 bytes; from 2^31 up the lead byte is 0xFE.
size_t utf8_encode(uint32_t cp, char* out);

// Bisection over a range table: whether cp is one of the code points a record covers.
bool find_in_range(const Utf8Range* table, size_t size, uint32_t cp);
// cp + the offset of the conversion record that covers cp, else cp.
uint32_t convert_char(const Utf8Conversion* table, size_t size, uint32_t cp);

uint32_t utf8_tolower(uint32_t cp);
uint32_t utf8_toupper(uint32_t cp);
uint32_t utf8_totitle(uint32_t cp);
uint32_t utf8_tofold(uint32_t cp);

// Display width in columns: 2 for wide and fullwidth characters, 1 or 2 for ambiguous ones,
// 0 for combining marks and default-ignorable characters, else 1.
int utf8_width(uint32_t cp, bool ambiguousIsSingle);
