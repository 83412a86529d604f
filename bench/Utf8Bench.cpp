#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "lua.hpp"

#include "lua/Utf8Module.h"

namespace {

// About 1 MB of mixed Latin and CJK text (a third of the characters are 3-byte ones).
const std::string& mixedText()
{
    static const std::string text = [] {
        const std::string line =
            "Kite \xE5\xBC\x95\xE6\x93\x8E draws \xE4\xBA\x8C\xE7\xBB\xB4 sprites, "
            "\xE5\xBF\xAB\xE9\x80\x9F and small; caf\xC3\xA9 na\xC3\xAFve \xE6\x9D\xB1\xE4\xBA\xAC.\n";
        std::string s;
        while (s.size() < (1u << 20))
            s += line;
        return s;
    }();
    return text;
}

// A Lua state with the UTF-8 module as u, the text as global s and the chunk as function f.
class Script
{
public:
    explicit Script(const char* chunk)
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_utf8(L);
        lua_setglobal(L, "u");
        lua_pushlstring(L, mixedText().data(), mixedText().size());
        lua_setglobal(L, "s");
        if (luaL_loadstring(L, chunk) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        lua_setglobal(L, "f");
    }
    ~Script() { lua_close(L); }

    lua_Integer run()
    {
        lua_getglobal(L, "f");
        lua_call(L, 0, 1);
        const lua_Integer result = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return result;
    }

private:
    lua_State* L;
};

void runScript(benchmark::State& state, const char* chunk)
{
    Script script(chunk);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.run());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mixedText().size()));
}

// Characters of the whole text.
void BM_Utf8Len(benchmark::State& state)
{
    runScript(state, "return u.len(s)");
}
BENCHMARK(BM_Utf8Len);

// The byte-wise library's length is the stored size; counting characters byte-wise needs a pattern.
void BM_StringLen(benchmark::State& state)
{
    runScript(state, "return string.len(s)");
}
BENCHMARK(BM_StringLen);

void BM_StringCountCharacters(benchmark::State& state)
{
    runScript(state, "local _, n = string.gsub(s, '[^\\128-\\191]', '') return n");
}
BENCHMARK(BM_StringCountCharacters);

// Words (letters of any script for the module, ASCII letters for the byte-wise library).
void BM_Utf8GmatchWords(benchmark::State& state)
{
    runScript(state, "local n = 0 for w in u.gmatch(s, '%a+') do n = n + 1 end return n");
}
BENCHMARK(BM_Utf8GmatchWords);

void BM_StringGmatchWords(benchmark::State& state)
{
    runScript(state, "local n = 0 for w in string.gmatch(s, '%a+') do n = n + 1 end return n");
}
BENCHMARK(BM_StringGmatchWords);

// A literal two-character CJK word: every position is tried.
void BM_Utf8GmatchLiteral(benchmark::State& state)
{
    runScript(state, "local n = 0 for w in u.gmatch(s, '\\230\\157\\177\\228\\186\\172') do n = n + 1 end return n");
}
BENCHMARK(BM_Utf8GmatchLiteral);

void BM_StringGmatchLiteral(benchmark::State& state)
{
    runScript(state,
              "local n = 0 for w in string.gmatch(s, '\\230\\157\\177\\228\\186\\172') do n = n + 1 end return n");
}
BENCHMARK(BM_StringGmatchLiteral);

} // namespace
