/*
 * Exposes HttpUtils to Lua scripts through tolua++ bindings. Each binding runs the same path: it
 * checks that slot 1 is the class itself, that the next slots hold the expected types and that
 * nothing follows them, then reads the arguments and forwards them to a static HttpUtils call. A
 * failed check raises a Lua error that carries the binding's name. The functions become visible to
 * scripts once lua_register_HttpUtils has put them in the class table.
 */
#include "lua/LuaHttpUtils.h"

#include "lua.hpp"
#include "tolua++.h"

#include "lua/ToluaFix.h"
#include "net/HttpUtils.h"

namespace {

// The object slot is tested with tolua_isusertable, not tolua_isusertype, because the methods are
// static: scripts call them on the class table, so the real arguments begin at slot 2. A nil also
// passes tolua_isstring, in which case tolua_tostring hands on a null pointer.
int tolua_Game2Lua_HttpUtils_sendNetData00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'sendNetData'.", &err);
        return 0;
    }
    HttpUtils::sendNetData(tolua_tostring(L, 2, nullptr), tolua_tostring(L, 3, nullptr));
    return 0;
}

int tolua_Game2Lua_HttpUtils_isRegistedProtocol00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'isRegistedProtocol'.", &err);
        return 0;
    }
    tolua_pushboolean(L, HttpUtils::isRegistedProtocol(tolua_tostring(L, 2, nullptr)));
    return 1;
}

int tolua_Game2Lua_HttpUtils_registerNetRecvScriptCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerNetRecvScriptCallback'.", &err);
        return 0;
    }
    HttpUtils::registerNetRecvScriptCallback(tolua_tostring(L, 2, nullptr), tolua_tostring(L, 3, nullptr));
    return 0;
}

int tolua_Game2Lua_HttpUtils_registerNetRecvScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerNetRecvScriptHandler'.", &err);
        return 0;
    }
    const char* tag = tolua_tostring(L, 2, nullptr);
    // Where nothing would hold it (a nil tag, no command), no handler id is taken.
    if (!tag || !HttpUtils::recvCommand())
        return 0;
    // toluafix_ref_function stores the Lua function and returns an integer id for it. It comes
    // after the checks because an id that nobody keeps could never be given back.
    HttpUtils::registerNetRecvScriptHandler(tag, toluafix_ref_function(L, 3, 0));
    return 0;
}

int tolua_Game2Lua_HttpUtils_unregisterProtocolCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterProtocolCallback'.", &err);
        return 0;
    }
    HttpUtils::unregisterProtocolCallback(tolua_tostring(L, 2, nullptr));
    return 0;
}

} // namespace

int lua_register_HttpUtils(lua_State* L)
{
    tolua_open(L);
    // The type's metatable has to exist before tolua_cclass refers to it by name. Each
    // tolua_beginmodule pushes a table and needs its own tolua_endmodule, or the functions that
    // follow would land in the wrong table.
    tolua_usertype(L, "HttpUtils");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "HttpUtils", "HttpUtils", "", nullptr);
    tolua_beginmodule(L, "HttpUtils");
    tolua_function(L, "sendNetData", tolua_Game2Lua_HttpUtils_sendNetData00);
    tolua_function(L, "registerNetRecvScriptCallback", tolua_Game2Lua_HttpUtils_registerNetRecvScriptCallback00);
    tolua_function(L, "registerNetRecvScriptHandler", tolua_Game2Lua_HttpUtils_registerNetRecvScriptHandler00);
    tolua_function(L, "isRegistedProtocol", tolua_Game2Lua_HttpUtils_isRegistedProtocol00);
    tolua_function(L, "unregisterProtocolCallback", tolua_Game2Lua_HttpUtils_unregisterProtocolCallback00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
