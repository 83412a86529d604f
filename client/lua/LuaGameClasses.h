#pragma once

struct lua_State;

// The members of the game's Lua API that the declaration file cannot express, each added to its
// class where tolua_Game2Lua_open registers the class (inside the global module):
// BexaAppData.getValue hands its copy to Lua's collector, and
// ByteReaderHelper.getCurrentDataVoidPtr gives nil without a reader.
int tolua_Game2Lua_register_BexaAppData_getValue(lua_State* tolua_S);
int tolua_Game2Lua_register_ByteReaderHelper_getCurrentDataVoidPtr(lua_State* tolua_S);
