#pragma once

struct lua_State;

// Opens the game's Lua API on a state: the classes the game's scripts see under their native
// names.
int tolua_TcpNetManual_open(lua_State* L);
