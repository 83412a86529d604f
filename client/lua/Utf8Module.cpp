/*
 * Implements a UTF-8 string library for Lua 5.1 and registers it as one table. Functions take
 * their arguments from the Lua stack, turn positions into byte offsets with the helpers at the
 * top, then walk the text with utf8_charlen or utf8_decode and push results or fill a luaL_Buffer.
 * Two kinds of position are in use: sub, byte, insert and remove count characters, while
 * codepoint, len and next take byte positions; charpos and offset accept either, depending on the
 * arguments. Searching and matching come from the pattern functions, which are only listed in the
 * table here.
 */
#include "lua/Utf8Module.h"

#include <cstdint>

#include "lua.hpp"

#include "lua/Utf8Pattern.h"
#include "lua/Utf8Tables.h"
#include "lua/Utf8Text.h"

// Positions are byte offsets from 0 inside this file; Lua sees byte positions and character
// indices from 1. No offset past the string's length is ever read.

namespace {

// Callers must keep p below len, so there is at least one byte to measure.
size_t nextPos(const char* s, size_t len, size_t p)
{
    return p + utf8_charlen(s + p, s + len);
}

// Back over continuation bytes to the nearest earlier byte that can start a character.
size_t prevPos(const char* s, size_t p)
{
    // For the three bytes E2 82 AC and p = 3, the loop passes AC and 82, which are continuation
    // bytes, and stops at 0. The p > 0 test also ends it when the text begins with stray
    // continuation bytes.
    if (p == 0)
        return 0;
    --p;
    while (p > 0 && utf8_iscont(static_cast<unsigned char>(s[p])))
        --p;
    return p;
}

// Character index to offset: 0 and 1 are the start, i >= 2 is i - 1 characters on (at most the
// end), i < 0 is |i| characters back from the end (at least the start).
size_t utf8_index(const char* s, size_t len, int32_t i)
{
    // With "aé" (bytes 61 C3 A9), i = 2 takes one step and gives offset 1, and i = -1 steps back
    // once from 3 and also gives 1. The counters are 64-bit, so no index of the int32_t range can
    // overflow them.
    size_t p = 0;
    if (i >= 2) {
        for (int64_t k = 1; k < i && p < len; ++k)
            p = nextPos(s, len, p);
    } else if (i < 0) {
        p = len;
        for (int64_t k = i; k < 0 && p > 0; ++k)
            p = prevPos(s, p);
    }
    return p;
}

// Characters i through j as offsets [first, end); false when the range is empty.
bool u_posrange(const char* s, size_t len, int32_t i, int32_t j, size_t* first, size_t* end)
{
    *first = utf8_index(s, len, i);
    // j is inclusive while the result is exclusive, so j characters are stepped over here, one
    // more than utf8_index would take. With "héllo" (6 bytes), i = 2 and j = -2, first is 1 and
    // the end moves back once from 6 to 5, which selects "éll". j = 0 leaves e at 0, an empty
    // range.
    size_t e = 0;
    if (j >= 1) {
        for (int64_t k = 0; k < j && e < len; ++k)
            e = nextPos(s, len, e);
    } else if (j == -1) {
        e = len;
    } else if (j <= -2) {
        e = len;
        for (int64_t k = j + 1; k < 0 && e > 0; ++k)
            e = prevPos(s, e);
    }
    *end = e;
    return *first < e;
}

// A Lua byte position relative to the string: negative counts from the end, 0 when before it.
lua_Integer posrelat(lua_Integer p, size_t len)
{
    if (p >= 0)
        return p;
    // Written as -(p + 1) because negating the lowest lua_Integer would overflow. With len 5, -5
    // gives 1, while -6 lies before the string and gives 0.
    if (static_cast<size_t>(-(p + 1)) >= len)
        return 0;
    return static_cast<lua_Integer>(len) + p + 1;
}

// A byte position argument as an offset: i >= 1 is i - 1 (may lie past the end), 0 the start,
// negative relative to the end (the start when before it).
size_t bytePosition(lua_Integer i, size_t len)
{
    if (i >= 1)
        return static_cast<size_t>(i - 1);
    if (i == 0)
        return 0;
    // posrelat answers from 1, or 0 for "before the string", so both cases need care when going
    // down to offsets. With len 5, -1 becomes 5 and then offset 4, and -9 becomes 0 and stays at
    // the start.
    const lua_Integer rel = posrelat(i, len);
    return rel == 0 ? 0 : static_cast<size_t>(rel - 1);
}

// Keeps the low 32 bits instead of clamping. Where lua_Integer has 64 bits, 4294967297 becomes 1
// and 4294967295 becomes -1, so a huge index can turn into an ordinary or a negative one.
int32_t toInt32(lua_Integer v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Moves n characters from offset p and pushes (byte position, code point) of where it lands, or
// nothing when the move leaves the string. A position past the end moving back starts at the end.
int push_offset(lua_State* L, const char* s, size_t len, size_t p, lua_Integer n)
{
    if (n >= 0) {
        // The end of the string is not a character, so even a move of 0 from there yields nothing.
        // With "ab" from offset 0, n = 1 lands on the b and returns (2, 98), while n = 2 reaches
        // the end and returns nothing.
        if (p >= len)
            return 0;
        for (; n > 0; --n) {
            p = nextPos(s, len, p);
            if (p >= len)
                return 0;
        }
    } else {
        if (p > len)
            p = len;
        // A negative n takes at least one step back, so p is below len when the loop ends and the
        // decoding below has a byte to read.
        for (; n < 0; ++n) {
            if (p == 0)
                return 0;
            p = prevPos(s, p);
        }
    }
    uint32_t cp;
    utf8_decode(s + p, s + len, &cp);
    lua_pushinteger(L, static_cast<lua_Integer>(p + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(cp));
    return 2;
}

// charpos(s [, i [, n]]) with i and n at the given stack slots: without n, i is a character
// index; with n, i is a byte position to move n characters from.
int charposFrom(lua_State* L, int iArg, int nArg)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    // Index 1 needs no move, so i - 1 steps are made from the start; a negative i steps back from
    // the end, so -1 is the last character. Index 0 gives the first character, the same as 1.
    if (lua_isnoneornil(L, nArg)) {
        const lua_Integer i = luaL_optinteger(L, iArg, 1);
        if (i >= 1)
            return push_offset(L, s, len, 0, i - 1);
        if (i < 0)
            return push_offset(L, s, len, len, i);
        return push_offset(L, s, len, 0, 0);
    }
    const size_t p = bytePosition(luaL_optinteger(L, iArg, 1), len);
    return push_offset(L, s, len, p, luaL_checkinteger(L, nArg));
}

int Lcharpos(lua_State* L)
{
    return charposFrom(L, 2, 3);
}

// Shares its work with charpos but takes the count before the byte position. offset("aé", 1)
// therefore starts at byte 1, moves one character and returns (2, 233).
int Loffset(lua_State* L)
{
    return charposFrom(L, 3, 2);
}

// Iterator step for codes, also callable by itself. Position 0 means "not started", so the default
// move is 0 and the first character is returned; from any other position the default move is 1.
// Over "aé" the calls with 0, 1 and 2 return (1, 97), (2, 233) and nothing, and the missing value
// ends a for loop.
int Lnext(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Integer i = luaL_optinteger(L, 2, 0);
    if (i == 0)
        return push_offset(L, s, len, 0, luaL_optinteger(L, 3, 0));
    return push_offset(L, s, len, bytePosition(i, len), luaL_optinteger(L, 3, 1));
}

int Lcodes(lua_State* L)
{
    // Checks the argument here, so a wrong type is reported by codes and not by the first step of
    // the loop. It also turns a number into a string in place, so the value pushed below is a
    // string.
    luaL_checkstring(L, 1);
    lua_pushcfunction(L, Lnext);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

int Lcodepoint(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Integer i = posrelat(luaL_optinteger(L, 2, 1), len);
    // j defaults to the already resolved i, which is not negative any more, so resolving it a
    // second time leaves it unchanged.
    const lua_Integer j = posrelat(luaL_optinteger(L, 3, i), len);
    luaL_argcheck(L, i >= 1, 2, "out of range");
    luaL_argcheck(L, j <= static_cast<lua_Integer>(len), 3, "out of range");
    if (i > j)
        return 0;
    // Keeps j - i + 1 within int for the stack request below. That request counts bytes, which is
    // enough room because a character takes at least one.
    if (j - i >= INT32_MAX)
        return luaL_error(L, "string slice too long");
    luaL_checkstack(L, static_cast<int>(j - i + 1), "string slice too long");
    int n = 0;
    // A character that starts at or before byte j is decoded whole, even when it ends after j.
    // codepoint("aé", 1, 2) returns 97 and 233, although the é ends at byte 3.
    for (size_t p = static_cast<size_t>(i - 1); p < static_cast<size_t>(j);) {
        uint32_t cp;
        p += utf8_decode(s + p, s + len, &cp);
        lua_pushinteger(L, static_cast<lua_Integer>(cp));
        ++n;
    }
    return n;
}

int Llen(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Integer i = posrelat(luaL_optinteger(L, 2, 1), len);
    const lua_Integer j = posrelat(luaL_optinteger(L, 3, -1), len);
    const lua_Integer slen = static_cast<lua_Integer>(len);
    // Positions outside the string give no result instead of an error, unlike codepoint. i may be
    // one past the last byte, so an empty string with the default arguments gets through and
    // counts as 0.
    if (i < 1 || i - 1 > slen || j - 1 > slen)
        return 0;
    if (i > j) {
        lua_pushinteger(L, 0);
        return 1;
    }
    // j may be one past the last byte: the count never reads beyond the string.
    const char* end = s + (j < slen ? j : slen);
    lua_Integer n = 0;
    // Bytes below 0xC0 advance by one, so a stray continuation byte counts as a character of its
    // own. A lead byte advances by its character's length, with end as the limit: for "aé" the
    // steps are 1 and 2 and the count is 2.
    for (const char* p = s + (i - 1); p < end; ++n)
        p += static_cast<unsigned char>(*p) < 0xC0 ? 1 : utf8_charlen(p, end);
    lua_pushinteger(L, n);
    return 1;
}

int Lsub(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const int32_t i = toInt32(luaL_checkinteger(L, 2));
    // A missing j means the last character, so sub(s, i) returns the rest of the string. An empty
    // range gives an empty string, not nil.
    const int32_t j = toInt32(luaL_optinteger(L, 3, -1));
    size_t first, end;
    if (u_posrange(s, len, i, j, &first, &end))
        lua_pushlstring(L, s + first, end - first);
    else
        lua_pushliteral(L, "");
    return 1;
}

int Lreverse(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t p = len; p > 0;) {
        // Whole characters are copied from back to front, with the bytes inside each one kept in
        // order. 61 C3 A9 becomes C3 A9 61, which still reads as "éa"; reversing single bytes
        // would break it.
        const size_t q = prevPos(s, p);
        luaL_addlstring(&b, s + q, p - q);
        p = q;
    }
    luaL_pushresult(&b);
    return 1;
}

// Shared by lower, upper, title and fold, which differ only in the mapping they pass in. A number
// is taken as one code point and gives a number back, while a string is mapped character by
// character. The test uses the real Lua type, so the string "65" is text of two digits and not
// code point 65.
int convertCase(lua_State* L, uint32_t (*convert)(uint32_t))
{
    const int type = lua_type(L, 1);
    if (type == LUA_TNUMBER) {
        const uint32_t cp = static_cast<uint32_t>(static_cast<uint64_t>(lua_tointeger(L, 1)));
        lua_pushinteger(L, static_cast<lua_Integer>(convert(cp)));
        return 1;
    }
    if (type != LUA_TSTRING)
        return luaL_error(L, "number/string expected, got %s", luaL_typename(L, 1));
    size_t len;
    const char* s = lua_tolstring(L, 1, &len);
    const char* e = s + len;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (s < e) {
        uint32_t cp;
        s += utf8_decode(s, e, &cp);
        // The mapped character may need a different number of bytes than the one read, so the
        // result is built in a buffer and not written in place.
        add_utf8char(&b, convert(cp));
    }
    luaL_pushresult(&b);
    return 1;
}

int Llower(lua_State* L)
{
    return convertCase(L, utf8_tolower);
}

int Lupper(lua_State* L)
{
    return convertCase(L, utf8_toupper);
}

int Ltitle(lua_State* L)
{
    return convertCase(L, utf8_totitle);
}

int Lfold(lua_State* L)
{
    return convertCase(L, utf8_tofold);
}

int Lbyte(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const int32_t i = toInt32(luaL_optinteger(L, 2, 1));
    // j defaults to i, so byte(s, i) returns a single code point. Positions are characters here:
    // byte("aé", 2) returns 233.
    const int32_t j = toInt32(luaL_optinteger(L, 3, i));
    size_t first, end;
    if (!u_posrange(s, len, i, j, &first, &end))
        return 0;
    lua_Integer count = 0;
    // The characters are counted first, so that stack room can be reserved before anything is
    // pushed. The result is right only as long as nextPos here and utf8_decode below advance by
    // the same number of bytes.
    for (size_t p = first; p < end; ++count)
        p = nextPos(s, len, p);
    if (count >= INT32_MAX)
        return luaL_error(L, "string slice too long");
    luaL_checkstack(L, static_cast<int>(count), "string slice too long");
    for (size_t p = first; p < end;) {
        uint32_t cp;
        p += utf8_decode(s + p, s + len, &cp);
        lua_pushinteger(L, static_cast<lua_Integer>(cp));
    }
    return static_cast<int>(count);
}

int Lchar(lua_State* L)
{
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // Arguments are addressed from the bottom of the stack, because a luaL_Buffer may leave pieces
    // of its own on top. Without arguments the result is an empty string.
    for (int k = 1; k <= n; ++k)
        add_utf8char(&b, static_cast<uint32_t>(static_cast<uint64_t>(luaL_checkinteger(L, k))));
    luaL_pushresult(&b);
    return 1;
}

int digitValue(unsigned char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A letter has a value of 10 or more and so fails in base 10, which makes the same routine
    // serve both bases.
    return v < base ? v : -1;
}

// Expands escapes introduced by '%'. Digits directly after it, or after 'u' or 'U', are a decimal
// code point, and digits after 'x' or 'X' are hexadecimal; braces around the digits are optional.
// "%65", "%u65" and "%x41" all give "A", the last as 4 * 16 + 1 = 65.
int Lescape(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* e = s + len;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (s < e) {
        uint32_t cp;
        s += utf8_decode(s, e, &cp);
        if (cp != '%') {
            add_utf8char(&b, cp);
            continue;
        }
        // A '%' that ends the text has nothing to escape and becomes the zero character.
        if (s == e) {
            add_utf8char(&b, 0);
            break;
        }
        int base = 10;
        switch (*s) {
        case 'u':
        case 'U':
            ++s;
            break;
        case 'x':
        case 'X':
            base = 16;
            ++s;
            break;
        default:
            // A digit or '{' is left unread here, so the code below sees it as the start of a
            // decimal number.
            if (*s != '{' && digitValue(static_cast<unsigned char>(*s), 10) < 0) {
                // Any other character stands for itself ("%%" is "%").
                s += utf8_decode(s, e, &cp);
                add_utf8char(&b, cp);
                continue;
            }
            break;
        }
        if (s == e)
            return luaL_error(L, "invalid escape sequence");
        const bool braced = *s == '{';
        if (braced)
            ++s;
        // Stops at the first character that is not a digit of the base. With no digits at all, as
        // in "%{}", the value stays 0 and the zero character is written. Unsigned arithmetic makes
        // very long numbers wrap.
        uint32_t value = 0;
        for (int d; s < e && (d = digitValue(static_cast<unsigned char>(*s), base)) >= 0; ++s)
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        if (braced && s < e) {
            if (*s != '}')
                return luaL_error(L, "invalid escape '%c'", static_cast<unsigned char>(*s));
            ++s;
        }
        add_utf8char(&b, value);
    }
    luaL_pushresult(&b);
    return 1;
}

int Linsert(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    size_t at = len;
    size_t tlen;
    const char* t;
    // The type of slot 2 selects the form: insert(s, t) appends, insert(s, i, t) puts t before
    // character i. insert("aé", 2, "b") finds offset 1 and gives "abé". Index 0 leaves at on len
    // and so appends as well, and an index past the end does the same.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const int32_t i = toInt32(lua_tointeger(L, 2));
        t = luaL_checklstring(L, 3, &tlen);
        if (i != 0)
            at = utf8_index(s, len, i);
    } else {
        t = luaL_checklstring(L, 2, &tlen);
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, s, at);
    luaL_addlstring(&b, t, tlen);
    luaL_addlstring(&b, s + at, len - at);
    luaL_pushresult(&b);
    return 1;
}

int Lremove(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const int32_t i = toInt32(luaL_checkinteger(L, 2));
    const int32_t j = toInt32(luaL_optinteger(L, 3, -1));
    size_t first, end;
    // With nothing to remove, the stack is cut back to the first argument, which is then returned
    // as it came.
    if (!u_posrange(s, len, i, j, &first, &end)) {
        lua_settop(L, 1);
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // Joins what lies before the range to what lies after it. remove("héllo", 2, 3) has first = 1
    // and end = 4, which leaves "h" and "lo".
    luaL_addlstring(&b, s, first);
    luaL_addlstring(&b, s + end, len - end);
    luaL_pushresult(&b);
    return 1;
}

// A character's width, a width of 0 counting as defaultWidth.
lua_Integer widthOf(uint32_t cp, bool ambiguousIsDouble, lua_Integer defaultWidth)
{
    const int w = utf8_width(cp, !ambiguousIsDouble);
    return w == 0 ? defaultWidth : w;
}

int Lwidth(lua_State* L)
{
    const int type = lua_type(L, 1);
    // A missing flag reads as false, so ambiguous characters are then measured as narrow.
    const bool ambiguousIsDouble = lua_toboolean(L, 2) != 0;
    const lua_Integer defaultWidth = luaL_optinteger(L, 3, 0);
    if (type == LUA_TNUMBER) {
        const uint32_t cp = static_cast<uint32_t>(static_cast<uint64_t>(lua_tointeger(L, 1)));
        lua_pushinteger(L, widthOf(cp, ambiguousIsDouble, defaultWidth));
        return 1;
    }
    if (type != LUA_TSTRING)
        return luaL_error(L, "number/string expected, got %s", luaL_typename(L, 1));
    size_t len;
    const char* s = lua_tolstring(L, 1, &len);
    const char* e = s + len;
    // Unsigned sums: a hostile default width wraps instead of overflowing.
    uint64_t total = 0;
    while (s < e) {
        uint32_t cp;
        s += utf8_decode(s, e, &cp);
        total += static_cast<uint64_t>(widthOf(cp, ambiguousIsDouble, defaultWidth));
    }
    lua_pushinteger(L, static_cast<lua_Integer>(total));
    return 1;
}

// Finds the character that covers a display column, counted from 1. Widths are taken off location
// until it reaches 0 or less; the results are the character's index, the column within it and its
// width. For a character of width 1 followed by one of width 2, column 2 leaves 1 and then -1, so
// the result is index 2, column 2 - 1 = 1, width 2.
int Lwidthindex(lua_State* L)
{
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* e = s + len;
    int64_t location = toInt32(luaL_checkinteger(L, 2));
    const bool ambiguousIsDouble = lua_toboolean(L, 3) != 0;
    const lua_Integer defaultWidth = luaL_optinteger(L, 4, 0);
    lua_Integer index = 1;
    for (; s < e; ++index) {
        uint32_t cp;
        s += utf8_decode(s, e, &cp);
        const lua_Integer w = widthOf(cp, ambiguousIsDouble, defaultWidth);
        // The subtraction is done unsigned, so an extreme default width wraps and does not
        // overflow a signed value.
        location = static_cast<int64_t>(static_cast<uint64_t>(location) - static_cast<uint64_t>(w));
        if (location <= 0) {
            lua_pushinteger(L, index);
            lua_pushinteger(L, static_cast<lua_Integer>(w + location));
            lua_pushinteger(L, w);
            return 3;
        }
    }
    // The text is narrower than the column asked for: a single result, one more than the number of
    // characters. An empty string gives 1.
    lua_pushinteger(L, index);
    return 1;
}

int Lncasecmp(lua_State* L)
{
    size_t la, lb;
    const char* a = luaL_checklstring(L, 1, &la);
    const char* b = luaL_checklstring(L, 2, &lb);
    const char* ea = a + la;
    const char* eb = b + lb;
    // Runs while either string has characters left, so a string that ends first is noticed inside
    // the loop and sorts before the longer one: "ab" against "ABC" gives -1. Each side advances by
    // its own length, since characters that fold to the same code point may differ in byte size.
    while (a < ea || b < eb) {
        if (a >= ea) {
            lua_pushinteger(L, -1);
            return 1;
        }
        if (b >= eb) {
            lua_pushinteger(L, 1);
            return 1;
        }
        uint32_t ca, cb;
        a += utf8_decode(a, ea, &ca);
        b += utf8_decode(b, eb, &cb);
        ca = utf8_tofold(ca);
        cb = utf8_tofold(cb);
        if (ca != cb) {
            // The order follows the folded code points, not the rules of a language.
            lua_pushinteger(L, ca < cb ? -1 : 1);
            return 1;
        }
    }
    lua_pushinteger(L, 0);
    return 1;
}

// Script names and their functions; the null pair at the end tells luaL_register where to stop.
const luaL_Reg kFunctions[] = {
    {"offset", Loffset},
    {"codes", Lcodes},
    {"codepoint", Lcodepoint},
    {"len", Llen},
    {"sub", Lsub},
    {"reverse", Lreverse},
    {"lower", Llower},
    {"upper", Lupper},
    {"title", Ltitle},
    {"fold", Lfold},
    {"byte", Lbyte},
    {"char", Lchar},
    {"escape", Lescape},
    {"insert", Linsert},
    {"remove", Lremove},
    {"charpos", Lcharpos},
    {"next", Lnext},
    {"width", Lwidth},
    {"widthindex", Lwidthindex},
    {"ncasecmp", Lncasecmp},
    {"find", utf8_find},
    {"gmatch", utf8_gmatch},
    {"gsub", utf8_gsub},
    {"match", utf8_match},
    {nullptr, nullptr},
};

// One UTF-8 character, for the byte-wise string library. That library stops a pattern at a zero
// byte, so the zero lead byte is written as the class %z.
const char kCharPattern[] = "[%z\x01-\x7F\xC2-\xF4][\x80-\xBF]*";

} // namespace

// Encodes into a local array first, because the length is known only after encoding;
// kUtf8MaxEncoded has to cover the longest result of utf8_encode.
void add_utf8char(luaL_Buffer* b, uint32_t cp)
{
    char bytes[kUtf8MaxEncoded];
    luaL_addlstring(b, bytes, utf8_encode(cp, bytes));
}

extern "C" int luaopen_utf8(lua_State* L)
{
    // Leaves the library table on the stack. The pattern is pushed above it, which is why the
    // table is at -2 for lua_setfield, and afterwards the table is on top again as the single
    // result.
    luaL_register(L, "kite-utf8", kFunctions);
    // The length is given explicitly and leaves out the terminating zero of the array, which would
    // otherwise become part of the pattern.
    lua_pushlstring(L, kCharPattern, sizeof(kCharPattern) - 1);
    lua_setfield(L, -2, "charpattern");
    return 1;
}
