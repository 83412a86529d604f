#pragma once

struct lua_State;

// The members of the game's Lua API that the declaration file cannot express:
// BexaAppData.getValue (a copy handed to Lua's collector) and
// ByteReaderHelper.getCurrentDataVoidPtr (nil without a reader). Called by tolua_Game2Lua_open
// after its classes are registered; leaves the stack as it found it.
void tolua_Game2Lua_register_handwritten(lua_State* L);
