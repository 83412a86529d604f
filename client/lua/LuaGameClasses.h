#pragma once

struct lua_State;

// The classes of the game's Lua API written by hand, one registration function per class (or per
// part of a class registered in two places). Each expects the global module to be open and
// leaves the stack as it found it; the registration functions call them in the API's order,
// after declaring the type names.
void tolua_Game2Lua_register_NetUtils(lua_State* L);
void tolua_Game2Lua_register_RichTextInfo_create(lua_State* L);
void tolua_Game2Lua_register_MusicManage(lua_State* L);
void tolua_Game2Lua_register_NetUrl(lua_State* L);
void tolua_Game2Lua_register_NetManager(lua_State* L);
void tolua_Game2Lua_register_ProtocolUtils(lua_State* L);
void tolua_Game2Lua_register_TransMsg(lua_State* L);
void tolua_Game2Lua_register_ByteReaderHelper(lua_State* L);
// isEmailAddress and SetFetchLocalStringFuncHandler.
void tolua_Game2Lua_register_globals(lua_State* L);
void tolua_Game2Lua_register_GLoger(lua_State* L);
void tolua_Game2Lua_register_ColorUtils(lua_State* L);
void tolua_Game2Lua_register_GameFileUtils(lua_State* L);
void tolua_Game2Lua_register_RichTextInfo_parseString(lua_State* L);
void tolua_Game2Lua_register_BexaApp(lua_State* L);
void tolua_Game2Lua_register_JniUtil(lua_State* L);
void tolua_Game2Lua_register_HttpUtils(lua_State* L);
