#pragma once

struct lua_State;

// Registers "NetUtils" (registerNetRecvScriptCallback, registerNetRecvScriptHandler,
// unregisterProtocolCallback, isRegistedProtocol, sendMessage; all static) and the type
// "TransMsg" under "kt.Ref", in which game messages reach scripts.
int lua_register_NetUtils(lua_State* L);
