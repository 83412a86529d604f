/*
 * Runs Lua pattern searches over UTF-8 text and provides the find, match, gmatch and gsub
 * functions of the string module. Each entry point fills a MatchState with the bounds of subject
 * and pattern, then calls do_match at successive start positions, resetting the state with
 * reprepstate before each try. do_match and its helpers call one another to try the rest of the
 * pattern, and a null result makes the caller undo its capture and try another way. After a
 * success the capture array holds the result, so captures must be pushed or substituted before the
 * next reset. Positions are byte pointers inside and become character counts when handed to Lua.
 */
#include "lua/Utf8Pattern.h"

#include <cstddef>
#include <cstring>

#include "lua.hpp"

#include "lua/Utf8Tables.h"
#include "lua/Utf8Text.h"

// The backtracking matcher of Lua patterns, stepping by characters. Every read of the subject or
// the pattern is bounded by its end; the matcher's depth is bounded so that a hostile pattern
// raises an error instead of exhausting the C stack.

namespace {

constexpr int kMaxCaptures = 32;
// Counts nested do_match calls, not characters: 200 may be active at once and the next one raises
// the error.
constexpr int kMaxMatchDepth = 200;
// Both markers are negative so that they cannot be mistaken for a real capture length, which is
// zero or more.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr char kEsc = '%';
// Bytes that make a pattern more than plain text. A pattern with none of them can be found by byte
// search, without the matcher.
constexpr char kSpecials[] = "^$*+?.([%-";

struct MatchState
{
    // Calls still allowed: do_match takes one on entry and gives it back on its normal return.
    int matchdepth;
    // Start of the whole subject, even when the search begins later, because %f looks at the
    // character before and position captures count from here.
    const char* src_init;
    const char* src_end;
    const char* p_end;
    lua_State* L;
    // Number of capture slots in use, open or closed; slots at or above it hold stale data.
    int level;
    struct
    {
        const char* init;
        // Length in bytes once closed, otherwise kCapUnfinished or kCapPosition.
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

const char* do_match(MatchState* ms, const char* s, const char* p);

void prepstate(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp)
{
    ms->L = L;
    ms->matchdepth = kMaxMatchDepth;
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
    ms->level = 0;
}

// Must run before every new attempt, since a successful match leaves its captures in place and the
// next one would add to them.
void reprepstate(MatchState* ms)
{
    ms->level = 0;
    ms->matchdepth = kMaxMatchDepth;
}

// Characters from s up to e (a position inside a character counts that character).
lua_Integer countChars(const char* s, const char* e, const char* end)
{
    lua_Integer n = 0;
    for (; s < e; ++n)
        s += utf8_charlen(s, end);
    return n;
}

// The start of the character that ends at q, as a forward walk from start sees it: a byte that
// can start a character always starts one, so the lead byte (at most 5 bytes back) is the one
// before q when its sequence ends exactly at q; otherwise the byte before q stands alone.
const char* prevChar(const char* start, const char* q, const char* end)
{
    const ptrdiff_t back = q - start < 6 ? q - start : 6;
    // For a three-byte character ending at q, k = 1 and 2 see continuation bytes and k = 3 finds
    // the lead, whose length reaches q. For "a" followed by a stray continuation byte, k = 2 finds
    // "a", whose length 1 stops short of q, so the stray byte is returned alone.
    for (ptrdiff_t k = 1; k <= back; ++k) {
        const char* r = q - k;
        if (!utf8_iscont(static_cast<unsigned char>(*r))) {
            if (r + utf8_charlen(r, end) == q)
                return r;
            break;
        }
    }
    return q - 1;
}

// The order matters: a letter's index here is also its bit number in AsciiClasses::members, so 'a'
// is bit 0 and 'd' is bit 3.
constexpr char kClassLetters[] = "acdglpsuwxz";

// Whether c is in the class of a lower-case class letter.
bool inClass(uint32_t c, char letter)
{
    switch (letter) {
    case 'a':
        return find_in_range(alpha_table, alpha_table_size, c);
    case 'c':
        return find_in_range(cntrl_table, cntrl_table_size, c);
    case 'd':
        return find_in_range(digit_table, digit_table_size, c);
    case 'g':
        // Spaces are ruled out first, so a space character is not in this class even if one of the
        // other two tables lists it.
        return !find_in_range(space_table, space_table_size, c) &&
               (find_in_range(graph_table, graph_table_size, c) || find_in_range(compose_table, compose_table_size, c));
    case 'l':
        return find_in_range(lower_table, lower_table_size, c);
    case 'p':
        return find_in_range(punct_table, punct_table_size, c);
    case 's':
        return find_in_range(space_table, space_table_size, c);
    case 'u':
        return find_in_range(upper_table, upper_table_size, c);
    case 'w':
        return find_in_range(alpha_table, alpha_table_size, c) ||
               find_in_range(alnum_extend_table, alnum_extend_table_size, c);
    case 'x':
        return find_in_range(xdigit_table, xdigit_table_size, c);
    default: // 'z'
        return c == 0;
    }
}

// The class of cl after lower-casing it, as an index into kClassLetters (-1 when it names no
// class), and whether the class is complemented: cl itself is not lower case.
int classOf(uint32_t cl, bool* complement)
{
    const uint32_t lower = utf8_tolower(cl);
    // Zero is excluded because strchr would find the terminating null and return an index past the
    // last letter.
    const char* letter = lower < 0x80 && lower != 0 ? std::strchr(kClassLetters, static_cast<int>(lower)) : nullptr;
    *complement = !find_in_range(lower_table, lower_table_size, cl);
    return letter ? static_cast<int>(letter - kClassLetters) : -1;
}

// The same answers for ASCII, worked out once from the tables: most pattern text is ASCII.
struct AsciiClasses
{
    // classOf's result for each ASCII character, -1 included, which is why the type is signed.
    int8_t index[128];
    bool complement[128];
    // The eleven class letters fit in 16 bits; a twelfth to sixteenth would still fit, more would
    // need a wider type.
    uint16_t members[128]; // bit k: in the class of kClassLetters[k]

    AsciiClasses()
    {
        for (uint32_t c = 0; c < 128; ++c) {
            index[c] = static_cast<int8_t>(classOf(c, &complement[c]));
            members[c] = 0;
            for (int k = 0; kClassLetters[k]; ++k) {
                if (inClass(c, kClassLetters[k]))
                    members[c] |= static_cast<uint16_t>(1u << k);
            }
        }
    }
};

const AsciiClasses& asciiClasses()
{
    // Built on the first call and shared afterwards; initialisation of a local static is
    // thread-safe in C++.
    static const AsciiClasses classes;
    return classes;
}

// Tests c against the escaped character cl. For %D, cl gives index 3 and complement true, so '5'
// is in the class, res is true and the answer is false, while 'x' gives true.
bool match_class(uint32_t c, uint32_t cl)
{
    const AsciiClasses& ascii = asciiClasses();
    bool complement;
    int k;
    if (cl < 0x80) {
        k = ascii.index[cl];
        complement = ascii.complement[cl];
    } else {
        k = classOf(cl, &complement);
    }
    // An escaped character that names no class stands for itself, so "%." matches only a dot. The
    // complement flag has no meaning here and is ignored.
    if (k < 0)
        return cl == c;
    const bool res = c < 0x80 ? ((ascii.members[c] >> k) & 1) != 0 : inClass(c, kClassLetters[k]);
    return res != complement;
}

// Whether c is in the set that starts with "[" at p and ends with the "]" at ec.
bool matchbracketclass(uint32_t c, const char* p, const char* ec)
{
    // The answer for a character found in the set; falling off the end gives the opposite.
    bool sig = true;
    ++p;
    if (p < ec && *p == '^') {
        sig = false;
        ++p;
    }
    while (p < ec) {
        uint32_t pc;
        const size_t l = utf8_decode(p, ec, &pc);
        if (pc == static_cast<uint32_t>(kEsc)) {
            p += l;
            uint32_t cl;
            const size_t lc = utf8_decode(p, ec, &cl);
            if (lc == 0)
                break;
            if (match_class(c, cl))
                return sig;
            // An escaped item is consumed on its own and so cannot be the low end of a range.
            p += lc;
        } else if (p + l + 1 < ec && p[l] == '-') {
            uint32_t hi;
            const size_t lh = utf8_decode(p + l + 1, ec, &hi);
            // Compares code points, both ends included; a range whose low end is above its high
            // end matches nothing.
            if (pc <= c && c <= hi)
                return sig;
            p += l + 1 + lh;
        } else {
            if (pc == c)
                return sig;
            p += l;
        }
    }
    return !sig;
}

// The end of the single-character element at p.
const char* classend(MatchState* ms, const char* p)
{
    uint32_t c;
    p += utf8_decode(p, ms->p_end, &c);
    if (c == static_cast<uint32_t>(kEsc)) {
        if (p >= ms->p_end)
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + utf8_charlen(p, ms->p_end);
    }
    if (c == '[') {
        if (p < ms->p_end && *p == '^')
            ++p;
        // The body runs before the "]" test, so a "]" directly after "[" or "[^" is a member:
        // "[]a]" is one set of two characters. Running out of pattern goes round again to reach
        // the error.
        do {
            if (p >= ms->p_end)
                luaL_error(ms->L, "malformed pattern (missing ']')");
            p += utf8_decode(p, ms->p_end, &c);
            // Steps over the escaped character, so the first "]" in "[%]]" does not end the set.
            if (c == static_cast<uint32_t>(kEsc) && p < ms->p_end)
                p += utf8_charlen(p, ms->p_end);
        } while (p >= ms->p_end || *p != ']');
        return p + 1;
    }
    return p;
}

// Whether the character at s matches the element p..ep; its length goes to *len.
bool singlematch(MatchState* ms, const char* s, const char* p, const char* ep, size_t* len)
{
    // At the end of the subject *len is left unset, so callers may use it only after a true
    // result.
    if (s >= ms->src_end)
        return false;
    uint32_t c;
    *len = utf8_decode(s, ms->src_end, &c);
    uint32_t pc;
    const size_t pl = utf8_decode(p, ms->p_end, &pc);
    switch (pc) {
    case '.':
        return true;
    case kEsc: {
        uint32_t cl;
        utf8_decode(p + pl, ms->p_end, &cl);
        return match_class(c, cl);
    }
    case '[':
        return matchbracketclass(c, p, ep - 1);
    default:
        return pc == c;
    }
}

// %bxy at p (just after "%b"); the pattern's two characters take *plen bytes.
const char* matchbalance(MatchState* ms, const char* s, const char* p, size_t* plen)
{
    uint32_t x, y;
    const size_t lx = utf8_decode(p, ms->p_end, &x);
    const size_t ly = lx ? utf8_decode(p + lx, ms->p_end, &y) : 0;
    if (ly == 0)
        luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    *plen = lx + ly;
    if (s >= ms->src_end)
        return nullptr;
    uint32_t c;
    s += utf8_decode(s, ms->src_end, &c);
    if (c != x)
        return nullptr;
    ptrdiff_t open = 1;
    while (s < ms->src_end) {
        s += utf8_decode(s, ms->src_end, &c);
        // The closer is tested before the opener, so when both are the same character the next
        // occurrence ends the match. For "%b()" on "(a(b)c)d", open goes 1, 2, 1, 0 and the result
        // points at "d".
        if (c == y) {
            if (--open == 0)
                return s;
        } else if (c == x) {
            ++open;
        }
    }
    return nullptr;
}

// Greedy repetition: takes as many characters as match, then gives them back one at a time until
// the rest of the pattern fits. For "a*ab" on "aab", q first stops before "b", where "ab" fails,
// then steps back one and succeeds. The taking is a loop, so long runs cost no match depth.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    const char* q = s;
    size_t len;
    while (singlematch(ms, q, p, ep, &len))
        q += len;
    for (;;) {
        if (const char* res = do_match(ms, q, ep + 1))
            return res;
        // s is the floor. For '+' the caller has already moved s past the one required character,
        // so that one is not given back.
        if (q == s)
            return nullptr;
        q = prevChar(s, q, ms->src_end);
    }
}

// Lazy repetition: tries the rest of the pattern first and takes one more character only when that
// fails, so the shortest run wins.
const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* res = do_match(ms, s, ep + 1))
            return res;
        size_t len;
        if (!singlematch(ms, s, p, ep, &len))
            return nullptr;
        s += len;
    }
}

// Opens a slot and matches the rest of the pattern inside this call, so that a failure can release
// the slot before the caller tries something else. what is kCapUnfinished for "(" and kCapPosition
// for "()", which needs no closing.
const char* start_capture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= kMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = do_match(ms, s, p);
    if (!res)
        ms->level--;
    return res;
}

// Searches from the newest slot down, so parentheses nest: in "((a)b)" the first ")" closes slot 1
// and the second closes slot 0.
int capture_to_close(MatchState* ms)
{
    for (int level = ms->level - 1; level >= 0; --level) {
        if (ms->capture[level].len == kCapUnfinished)
            return level;
    }
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* end_capture(MatchState* ms, const char* s, const char* p)
{
    const int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = do_match(ms, s, p);
    // Reopens the capture, because an earlier repetition may retry with another length and reach
    // this ")" again at a different place.
    if (!res)
        ms->capture[l].len = kCapUnfinished;
    return res;
}

int check_capture(MatchState* ms, int l)
{
    // l arrives as the digit's character code: '1' becomes slot 0, and '0' becomes -1 and is
    // rejected. A capture that is still open is rejected too, as in "(%1)".
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

const char* match_capture(MatchState* ms, const char* s, int l)
{
    l = check_capture(ms, l);
    const ptrdiff_t len = ms->capture[l].len;
    // A position capture has no text to repeat.
    if (len >= 0 && ms->src_end - s >= len && std::memcmp(ms->capture[l].init, s, static_cast<size_t>(len)) == 0)
        return s + len;
    return nullptr;
}

// Matches the pattern from p at s and returns the end of the match, or null. Elements with a
// single way to go on are handled by the loop; recursion is used where a failure must be undone or
// another choice tried. Exits go through done, which restores the depth, except for errors, which
// abandon the whole match.
const char* do_match(MatchState* ms, const char* s, const char* p)
{
    if (ms->matchdepth-- == 0)
        luaL_error(ms->L, "pattern too complex");
    while (p < ms->p_end) {
        switch (*p) {
        case '(':
            if (p + 1 < ms->p_end && p[1] == ')')
                s = start_capture(ms, s, p + 2, kCapPosition);
            else
                s = start_capture(ms, s, p + 1, kCapUnfinished);
            goto done;
        case ')':
            s = end_capture(ms, s, p + 1);
            goto done;
        case '$':
            // Only a '$' that ends the pattern is an anchor; elsewhere it is matched as an
            // ordinary character.
            if (p + 1 == ms->p_end) {
                if (s != ms->src_end)
                    s = nullptr;
                goto done;
            }
            break;
        case kEsc:
            // A lone final '%' drops through to classend, which raises the error.
            if (p + 1 >= ms->p_end)
                break;
            switch (p[1]) {
            case 'b': {
                size_t plen;
                s = matchbalance(ms, s, p + 2, &plen);
                if (!s)
                    goto done;
                p += 2 + plen;
                continue;
            }
            case 'f': {
                p += 2;
                if (p >= ms->p_end || *p != '[')
                    luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = classend(ms, p);
                // Zero stands for the character before the start and after the end, so "%f[%w]"
                // matches before a word that opens the subject.
                uint32_t previous = 0;
                if (s > ms->src_init)
                    utf8_decode(prevChar(ms->src_init, s, ms->src_end), s, &previous);
                uint32_t current = 0;
                utf8_decode(s, ms->src_end, &current);
                if (!matchbracketclass(previous, p, ep - 1) && matchbracketclass(current, p, ep - 1)) {
                    // The frontier consumes no text: only p moves, s stays.
                    p = ep;
                    continue;
                }
                s = nullptr;
                goto done;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                s = match_capture(ms, s, static_cast<unsigned char>(p[1]));
                if (!s)
                    goto done;
                p += 2;
                continue;
            default:
                break;
            }
            break;
        default:
            break;
        }
        // A single-character element, perhaps with a repetition suffix.
        const char* ep = classend(ms, p);
        const char suffix = ep < ms->p_end ? *ep : '\0';
        size_t len = 0;
        if (!singlematch(ms, s, p, ep, &len)) {
            // These suffixes accept zero repetitions, so the element is skipped with its suffix;
            // '+' or no suffix makes the match fail.
            if (suffix == '*' || suffix == '?' || suffix == '-') {
                p = ep + 1;
                continue;
            }
            s = nullptr;
            goto done;
        }
        switch (suffix) {
        case '?':
            // Tries with the character first; if the rest then fails, the loop goes on without it
            // from the same s.
            if (const char* res = do_match(ms, s + len, ep + 1)) {
                s = res;
                goto done;
            }
            p = ep + 1;
            continue;
        case '+':
            s = max_expand(ms, s + len, p, ep);
            goto done;
        case '*':
            s = max_expand(ms, s, p, ep);
            goto done;
        case '-':
            s = min_expand(ms, s, p, ep);
            goto done;
        default:
            s += len;
            p = ep;
            continue;
        }
    }
done:
    ms->matchdepth++;
    return s;
}

// Pushes capture i. With no captures at all, index 0 means the whole match s..e, which is why "%1"
// works in a replacement for a pattern without parentheses.
void push_onecapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level) {
        if (i != 0)
            luaL_error(ms->L, "invalid capture index");
        lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    // Reached when the pattern ends with a "(" still open, as in "(a".
    if (l == kCapUnfinished)
        luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms->L, countChars(ms->src_init, ms->capture[i].init, ms->src_end) + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

// Returns the number of values pushed. A null s, as passed by find, suppresses the whole match
// when there are no captures.
int push_captures(MatchState* ms, const char* s, const char* e)
{
    const int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; ++i)
        push_onecapture(ms, i, s, e);
    return nlevels;
}

bool nospecials(const char* p, size_t lp)
{
    for (size_t i = 0; i < lp; ++i) {
        // The null byte is tested separately because strchr would find the terminator of kSpecials
        // and report it as special.
        if (p[i] != '\0' && std::strchr(kSpecials, p[i]))
            return false;
    }
    return true;
}

const char* lmemfind(const char* s, size_t ls, const char* p, size_t lp)
{
    if (lp == 0)
        return s;
    while (lp <= ls) {
        // Looks only where lp bytes still fit: for "ab" in "xab" it scans two bytes, so the memcmp
        // after a hit stays inside the subject.
        const char* hit = static_cast<const char*>(std::memchr(s, *p, ls - lp + 1));
        if (!hit)
            return nullptr;
        if (std::memcmp(hit + 1, p + 1, lp - 1) == 0)
            return hit;
        ls -= static_cast<size_t>(hit + 1 - s);
        s = hit + 1;
    }
    return nullptr;
}

int find_aux(lua_State* L, bool find)
{
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* end = s + ls;
    const lua_Integer n = countChars(s, end, end);
    lua_Integer init = luaL_optinteger(L, 3, 1);
    // A start of n + 1 is allowed, since an empty match can sit just after the last character.
    if (init > n + 1) {
        lua_pushnil(L);
        return 1;
    }
    // Negative positions count from the end: with n = 5, -1 becomes 5. Whatever is still below 1,
    // zero included, starts at 1.
    if (init < 0)
        init += n + 1;
    if (init < 1)
        init = 1;
    const char* start = s;
    for (lua_Integer k = 1; k < init; ++k)
        start += utf8_charlen(start, end);

    if (find && (lua_toboolean(L, 4) || lp == 0 || nospecials(p, lp))) {
        // The first occurrence of the pattern's bytes that begins on a character boundary.
        const char* q = start;
        lua_Integer k = init;
        for (;;) {
            const char* hit = lmemfind(q, static_cast<size_t>(end - q), p, lp);
            if (!hit)
                break;
            // Walks to the hit by whole characters to keep k in step. Landing past it means the
            // hit began inside a character, and the search resumes from q.
            while (q < hit) {
                q += utf8_charlen(q, end);
                ++k;
            }
            if (q == hit) {
                lua_pushinteger(L, k);
                // An empty pattern gives an end one below the start, as does an empty match
                // further down.
                lua_pushinteger(L, k + countChars(p, p + lp, p + lp) - 1);
                return 2;
            }
        }
        lua_pushnil(L);
        return 1;
    }

    MatchState ms;
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    prepstate(&ms, L, s, ls, p, lp);
    const char* s1 = start;
    for (lua_Integer k = init;; ++k) {
        reprepstate(&ms);
        if (const char* e = do_match(&ms, s1, p)) {
            if (find) {
                lua_pushinteger(L, k);
                lua_pushinteger(L, k + countChars(s1, e, end) - 1);
                return push_captures(&ms, nullptr, nullptr) + 2;
            }
            return push_captures(&ms, s1, e);
        }
        // The end is tested after the attempt, so a pattern that can match nothing also gets its
        // try at the end of the subject.
        if (anchor || s1 >= end)
            break;
        s1 += utf8_charlen(s1, end);
    }
    lua_pushnil(L);
    return 1;
}

// Iterator step. The upvalues are the subject, the pattern and the byte offset of the next search;
// the strings stay alive as upvalues, so their pointers hold during the call. A leading '^' is not
// removed here and is matched as an ordinary character.
int gmatch_aux(lua_State* L)
{
    size_t ls, lp;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    const lua_Integer pos = lua_tointeger(L, lua_upvalueindex(3));
    // An empty match at the end stores an offset of ls + 1, which stops the iteration here by
    // returning no values.
    if (pos < 0 || static_cast<size_t>(pos) > ls)
        return 0;
    MatchState ms;
    prepstate(&ms, L, s, ls, p, lp);
    for (const char* src = s + pos;; src += utf8_charlen(src, ms.src_end)) {
        reprepstate(&ms);
        if (const char* e = do_match(&ms, src, p)) {
            // After an empty match the next search starts one byte further.
            lua_Integer next = e - s;
            if (e == src)
                ++next;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return push_captures(&ms, src, e);
        }
        if (src >= ms.src_end)
            break;
    }
    return 0;
}

// Appends the replacement string with %0 to %9 filled in. luaL_addvalue takes the pushed capture
// off the stack, which keeps the buffer's use of the stack balanced.
void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    size_t l;
    const char* news = lua_tolstring(L, 3, &l);
    const char* end = news + l;
    while (news < end) {
        uint32_t c;
        news += utf8_decode(news, end, &c);
        if (c != static_cast<uint32_t>(kEsc)) {
            add_utf8char(b, c);
            continue;
        }
        uint32_t d = 0;
        if (news < end)
            news += utf8_decode(news, end, &d);
        else
            luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
        if (d == static_cast<uint32_t>(kEsc)) {
            luaL_addchar(b, kEsc);
        } else if (d == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else if (d >= '1' && d <= '9') {
            push_onecapture(ms, static_cast<int>(d - '1'), s, e);
            // A position capture is a number here and is added as its decimal text.
            luaL_addvalue(b);
        } else if (find_in_range(digit_table, digit_table_size, d)) {
            luaL_error(L, "invalid capture index");
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
        }
    }
}

// Appends the replacement for the match s..e. A function gets all the captures, a table is indexed
// with the first one, and both fall back to the whole match when the pattern has none.
void add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr)
{
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        push_onecapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_s(ms, b, s, e);
        return;
    }
    // A nil or false result keeps the matched text unchanged; the match still counts in gsub's
    // total.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

} // namespace

int utf8_find(lua_State* L)
{
    return find_aux(L, true);
}

int utf8_match(lua_State* L)
{
    return find_aux(L, false);
}

int utf8_gmatch(lua_State* L)
{
    // Besides checking the types, this turns number arguments into strings in place, so the
    // closure holds strings.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

int utf8_gsub(lua_State* L)
{
    size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int tr = lua_type(L, 3);
    // The default never cuts the work short: there is at most one match per starting character
    // plus an empty one at the end, and characters are no more than bytes.
    const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    prepstate(&ms, L, src, srcl, p, lp);
    lua_Integer n = 0;
    while (n < max_s) {
        reprepstate(&ms);
        const char* e = do_match(&ms, src, p);
        if (e) {
            ++n;
            add_value(&ms, &b, src, e, tr);
        }
        // An empty match or a failure copies one character and moves on, so the loop must end.
        // With "ab", "x*" and "-", the replacement goes in before "a", before "b" and at the end,
        // giving "-a-b-" and a count of 3.
        if (e && e > src) {
            src = e;
        } else if (src < ms.src_end) {
            uint32_t c;
            src += utf8_decode(src, ms.src_end, &c);
            add_utf8char(&b, c);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    // Adds what was not scanned because the limit was reached or the pattern was anchored;
    // otherwise src is at the end and this adds nothing.
    luaL_addlstring(&b, src, static_cast<size_t>(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}
