// libFuzzer entry for the UTF-8 Lua module: its pattern matcher, its escape parser and its
// position arithmetic, on any bytes. Input layout: byte 0 picks the operation, byte 1 is the
// pattern's length, then the pattern, then the subject (at most 64 bytes). Lua errors are
// expected results; a crash, a sanitizer report or an escaping error is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lua.hpp"

#include "lua/Utf8Module.h"

namespace {

lua_State* state()
{
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        luaopen_utf8(s);
        lua_setglobal(s, "u");
        return s;
    }();
    return L;
}

// A start position for find and match, and a replacement for gsub, from the operation byte.
int g_args[2];

// Calls u.<name>(subject, pattern[, a[, b]]) protected; the results are dropped.
void call(lua_State* L, const char* name, const char* s, size_t ls, const char* p, size_t lp, int extra)
{
    lua_getglobal(L, "u");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_pushlstring(L, s, ls);
    lua_pushlstring(L, p, lp);
    for (int i = 0; i < extra; ++i)
        lua_pushinteger(L, g_args[i]);
    lua_pcall(L, 2 + extra, LUA_MULTRET, 0);
    lua_settop(L, 0);
}

// Runs a Lua chunk that gets the subject and the pattern as ... .
void chunk(lua_State* L, const char* code, const char* s, size_t ls, const char* p, size_t lp)
{
    if (luaL_loadstring(L, code) != 0)
        std::abort();
    lua_pushlstring(L, s, ls);
    lua_pushlstring(L, p, lp);
    lua_pcall(L, 2, 0, 0);
    lua_settop(L, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned op = data[0];
    const size_t lp = data[1] <= size - 2 ? data[1] : size - 2;
    const char* p = reinterpret_cast<const char*>(data + 2);
    const char* s = p + lp;
    const size_t ls = size - 2 - lp;
    // Backtracking is exponential in the repetitions of a pattern, as in the byte-wise library:
    // keep the search away from inputs that only take long.
    size_t repetitions = 0;
    for (size_t i = 0; i < lp; ++i)
        repetitions += p[i] == '*' || p[i] == '+' || p[i] == '-' || p[i] == '?';
    if (repetitions > 4 || ls > 64)
        return 0;
    g_args[0] = static_cast<int>(op >> 4) - 8;
    g_args[1] = static_cast<int>(op & 0x0F) - 8;
    lua_State* L = state();
    switch (op % 12) {
    case 0:
        call(L, "find", s, ls, p, lp, 0);
        break;
    case 1:
        call(L, "find", s, ls, p, lp, 1);
        break;
    case 2:
        call(L, "match", s, ls, p, lp, 1);
        break;
    case 3:
        chunk(L, "local n = 0 for a, b in u.gmatch(...) do n = n + 1 if n > 1000 then break end end", s, ls, p, lp);
        break;
    case 4:
        chunk(L, "local s, p = ... u.gsub(s, p, '<%0|%1>')", s, ls, p, lp);
        break;
    case 5:
        chunk(L, "local s, p = ... u.gsub(s, p, function(...) return select('#', ...) end, 50)", s, ls, p, lp);
        break;
    case 6:
        chunk(L, "local s, p = ... u.gsub(s, 'x', p)", s, ls, p, lp);
        break;
    case 7:
        chunk(L, "local s, p = ... u.find(s, p, 1, true) u.find(s, p, -3, true)", s, ls, p, lp);
        break;
    case 8:
        chunk(L, "local s = ... u.escape(s)", s, ls, p, lp);
        break;
    case 9:
        chunk(L,
              "local s = ... for i = -9, 9 do u.charpos(s, i) for n = -3, 3 do u.charpos(s, i, n) u.offset(s, n, i) "
              "u.next(s, i, n) u.len(s, i, n) pcall(u.codepoint, s, i, n) u.sub(s, i, n) u.byte(s, i, n) "
              "u.remove(s, i, n) end end",
              s, ls, p, lp);
        break;
    case 10:
        chunk(
            L,
            "local s = ... for _, f in ipairs({'reverse', 'lower', 'upper', 'title', 'fold', 'width'}) do u[f](s) end "
            "for i = -3, 3 do u.sub(s, i) u.byte(s, i) u.remove(s, i) u.insert(s, i, 'x') u.widthindex(s, i) end "
            "for _ in u.codes(s) do end u.ncasecmp(s, select(2, ...))",
            s, ls, p, lp);
        break;
    default:
        call(L, "gsub", s, ls, p, lp, 1);
        break;
    }
    return 0;
}
