#pragma once

struct lua_State;

// Opens the UTF-8 string module "kite-utf8" (stored as that global and as that loaded module)
// and leaves its table on the stack. Lengths, positions, case mapping, widths and patterns are
// counted in characters; malformed bytes count as one character each.
extern "C" int luaopen_utf8(lua_State* L);
