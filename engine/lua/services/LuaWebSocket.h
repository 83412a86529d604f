#pragma once

#include "network/WebSocket.h"

struct lua_State;

// A WebSocket made by a script: its own delegate, forwarding to the Lua handlers registered
// for it. Lua owns it; the collector deletes it, which closes the connection.
class LuaWebSocket : public kite::network::WebSocket, public kite::network::WebSocket::Delegate
{
public:
    ~LuaWebSocket() override;
    void onOpen(WebSocket* ws) override;
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override;
    void onClose(WebSocket* ws) override;
    void onError(WebSocket* ws, const WebSocket::ErrorCode& error) override;
};

int tolua_web_socket_open(lua_State* L);
int register_web_socket_manual(lua_State* L);
// luasocket's native openers and its embedded Lua parts into package.preload.
int luaopen_lua_extensions(lua_State* L);
// All of the above and kt.XMLHttpRequest, when the state has a global table; returns 1.
int register_network_module(lua_State* L);
