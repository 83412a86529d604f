#pragma once

#include <cstdint>

struct lua_State;
struct luaL_Buffer;

// The pattern functions of the UTF-8 module: Lua patterns stepping by characters, with Unicode
// character classes and character indices for positions.
int utf8_find(lua_State* L);
int utf8_match(lua_State* L);
int utf8_gmatch(lua_State* L);
int utf8_gsub(lua_State* L);

// Appends the encoding of cp to a Lua string buffer.
void add_utf8char(luaL_Buffer* b, uint32_t cp);
