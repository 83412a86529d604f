#pragma once

struct lua_State;

// Registers "HttpUtils" (sendNetData, registerNetRecvScriptCallback, registerNetRecvScriptHandler,
// isRegistedProtocol, unregisterProtocolCallback; all static, the tag a text).
int lua_register_HttpUtils(lua_State* L);
