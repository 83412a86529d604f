#include "lua/LuaNetUtils.h"

#include <typeinfo>

#include "lua.hpp"
#include "tolua++.h"

#include "lua/LuaBasicConversions.h"
#include "lua/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetUtils.h"
#include "net/TransMsg.h"

namespace {

unsigned short opcodeAt(lua_State* L, int index)
{
    return static_cast<unsigned short>(static_cast<long long>(tolua_tonumber(L, index, 0)));
}

int tolua_Game2Lua_NetUtils_registerNetRecvScriptCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerNetRecvScriptCallback'.", &err);
        return 0;
    }
    NetUtils::registerNetRecvScriptCallback(opcodeAt(L, 2), tolua_tostring(L, 3, nullptr));
    return 0;
}

int tolua_Game2Lua_NetUtils_registerNetRecvScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerNetRecvScriptHandler'.", &err);
        return 0;
    }
    const unsigned short opcode = opcodeAt(L, 2);
    // An ignored opcode takes no handler id, so none is left behind.
    if (opcode == 0)
        return 0;
    NetUtils::registerNetRecvScriptHandler(opcode, toluafix_ref_function(L, 3, 0));
    return 0;
}

int tolua_Game2Lua_NetUtils_unregisterProtocolCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterProtocolCallback'.", &err);
        return 0;
    }
    NetUtils::unregisterProtocolCallback(opcodeAt(L, 2));
    return 0;
}

int tolua_Game2Lua_NetUtils_isRegistedProtocol00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'isRegistedProtocol'.", &err);
        return 0;
    }
    tolua_pushboolean(L, GameSession::getInstance()->isExistProtocol(opcodeAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_NetUtils_sendMessage00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "const TransMsg", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'sendMessage'.", &err);
        return 0;
    }
    const auto* message = static_cast<const TransMsg*>(tolua_tousertype(L, 3, nullptr));
    // A message whose native object has gone is no message.
    if (!message) {
        tolua_error(L, "invalid 'message' in function 'sendMessage'", nullptr);
        return 0;
    }
    NetUtils::sendMessage(opcodeAt(L, 2), *message);
    return 0;
}

} // namespace

int lua_register_NetUtils(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "kt.Ref");
    tolua_usertype(L, "TransMsg");
    tolua_usertype(L, "NetUtils");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    tolua_cclass(L, "TransMsg", "TransMsg", "kt.Ref", nullptr);
    tolua_cclass(L, "NetUtils", "NetUtils", "", nullptr);
    tolua_beginmodule(L, "NetUtils");
    tolua_function(L, "registerNetRecvScriptCallback", tolua_Game2Lua_NetUtils_registerNetRecvScriptCallback00);
    tolua_function(L, "registerNetRecvScriptHandler", tolua_Game2Lua_NetUtils_registerNetRecvScriptHandler00);
    tolua_function(L, "unregisterProtocolCallback", tolua_Game2Lua_NetUtils_unregisterProtocolCallback00);
    tolua_function(L, "isRegistedProtocol", tolua_Game2Lua_NetUtils_isRegistedProtocol00);
    tolua_function(L, "sendMessage", tolua_Game2Lua_NetUtils_sendMessage00);
    tolua_endmodule(L);

    tolua_endmodule(L);
    g_luaType[typeid(TransMsg).name()] = "TransMsg";
    g_typeCast["TransMsg"] = "TransMsg";
    return 1;
}
