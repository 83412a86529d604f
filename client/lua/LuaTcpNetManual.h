#pragma once

struct lua_State;

// Opens the game's Lua API on a state: the classes the game's scripts see under their native
// names. The only entry point; it calls the other two.
int tolua_TcpNetManual_open(lua_State* L);
// The bulk of the API.
int tolua_Game2Lua_open(lua_State* L);
// HttpUtils.
int tolua_HttpNetManual_open(lua_State* L);
