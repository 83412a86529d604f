/*
 * Binds the game's network layer to Lua: static NetUtils calls for registering receivers and
 * sending, and instance methods through which a script reads the fields of a TransMsg. Static
 * bindings check their arguments themselves and narrow the opcode with opcodeAt. Instance bindings
 * go through messageOf, which checks the call and yields the native message; the fixed-size number
 * readers add the readNumber template on top. lua_register_NetUtils ties the functions to their
 * script names and must run before scripts use either type.
 */
#include "lua/LuaNetUtils.h"

#include <string>
#include <typeinfo>

#include "lua.hpp"
#include "tolua++.h"

#include "base/SaturatingConversions.h"
#include "lua/LuaBasicConversions.h"
#include "lua/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetUtils.h"
#include "net/TransMsg.h"

namespace {

// Narrows a Lua number to a 16-bit opcode. The step through long long drops the fraction and lets
// the second cast wrap modulo 65536, whereas a direct cast from an out-of-range double would be
// undefined. So 7.9 gives 7, 65537 gives 1 and -1 gives 65535.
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
    // The opcode is computed once, before the function is referenced, so the zero test sees the
    // wrapped value: 65536 becomes 0 and is ignored too.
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
    // The answer comes from the GameSession instance rather than from NetUtils, unlike the other
    // static bindings here.
    tolua_pushboolean(L, GameSession::getInstance()->isExistProtocol(opcodeAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_NetUtils_sendMessage00(lua_State* L)
{
    tolua_Error err;
    // Asking for "const TransMsg" accepts const and non-const messages alike, since tolua++ makes
    // the const type a parent of the plain one. The message is only read, so either will do.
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
    // NetUtils::sendMessage takes an object, not a pointer, so the null test above has to come
    // before this dereference.
    NetUtils::sendMessage(opcodeAt(L, 2), *message);
    return 0;
}

// The message of an instance call, or null after raising the error.
TransMsg* messageOf(lua_State* L, const char* member, int arguments)
{
    tolua_Error err;
    // Slot 1 is the message, the numeric arguments start at slot 2, and the slot after the last
    // one must be empty. With one argument, as for readStringByLength, slot 2 must be a number and
    // slot 3 must be vacant.
    bool ok = tolua_isusertype(L, 1, "TransMsg", 0, &err) != 0;
    // The loop stops at the first mismatch, so err still describes that argument when the error is
    // raised.
    for (int i = 0; ok && i < arguments; ++i)
        ok = tolua_isnumber(L, 2 + i, 0, &err) != 0;
    if (!ok || !tolua_isnoobj(L, 2 + arguments, &err)) {
        const std::string text = std::string("#ferror in function '") + member + "'.";
        tolua_error(L, text.c_str(), &err);
        return nullptr;
    }
    auto* message = static_cast<TransMsg*>(tolua_tousertype(L, 1, nullptr));
    // The type check can pass while the native pointer is null, for example for a nil self, so the
    // pointer needs its own test. There is no tolua_Error to report here, hence the plain text and
    // the null last argument.
    if (!message) {
        const std::string text = std::string("invalid 'self' in function '") + member + "'";
        tolua_error(L, text.c_str(), nullptr);
    }
    return message;
}

// The reader is a template argument rather than a run-time parameter, so each binding is a plain
// function that Lua can call while the checks and the push are written once. A caller names the
// reader's exact return type, or the member pointer will not match.
template <class T, T (TransMsg::*Read)()> int readNumber(lua_State* L, const char* member)
{
    TransMsg* message = messageOf(L, member, 0);
    if (!message)
        return 0;
    tolua_pushnumber(L, static_cast<lua_Number>((message->*Read)()));
    return 1;
}

int tolua_Game2Lua_TransMsg_readByte00(lua_State* L)
{
    return readNumber<unsigned char, &TransMsg::readByte>(L, "readByte");
}
int tolua_Game2Lua_TransMsg_readChar00(lua_State* L)
{
    // The char is pushed as a number, not as a one-character string. Whether bytes from 0x80 up
    // arrive as negative numbers depends on the signedness of char on the platform.
    return readNumber<char, &TransMsg::readChar>(L, "readChar");
}
int tolua_Game2Lua_TransMsg_readWord00(lua_State* L)
{
    return readNumber<unsigned short, &TransMsg::readWord>(L, "readWord");
}
int tolua_Game2Lua_TransMsg_readShort00(lua_State* L)
{
    return readNumber<short, &TransMsg::readShort>(L, "readShort");
}
int tolua_Game2Lua_TransMsg_readDWord00(lua_State* L)
{
    // The full unsigned range survives the trip, because a double holds integers up to 4294967295
    // exactly. Going through int would turn the upper half negative.
    return readNumber<unsigned int, &TransMsg::readDWord>(L, "readDWord");
}
int tolua_Game2Lua_TransMsg_readInt00(lua_State* L)
{
    return readNumber<int, &TransMsg::readInt>(L, "readInt");
}

int tolua_Game2Lua_TransMsg_remainSize00(lua_State* L)
{
    TransMsg* message = messageOf(L, "remainSize", 0);
    if (!message)
        return 0;
    tolua_pushnumber(L, message->remainSize());
    return 1;
}

// Texts end at their first zero byte, as every text the API hands to scripts.
int tolua_Game2Lua_TransMsg_readStringByBSTR00(lua_State* L)
{
    TransMsg* message = messageOf(L, "readStringByBSTR", 0);
    if (!message)
        return 0;
    // Lua copies the bytes during the push, so the pointer from c_str() need not stay valid after
    // this statement.
    tolua_pushstring(L, message->readStringByBSTR().c_str());
    return 1;
}

int tolua_Game2Lua_TransMsg_readStringByLength00(lua_State* L)
{
    TransMsg* message = messageOf(L, "readStringByLength", 1);
    if (!message)
        return 0;
    // A script can pass a number outside the range of int, for which a plain cast from double
    // would be undefined; the saturating conversion gives a defined count instead.
    const int count = kite::detail::toIntSaturating(tolua_tonumber(L, 2, 0));
    tolua_pushstring(L, message->readStringByLength(count).c_str());
    return 1;
}

} // namespace

int lua_register_NetUtils(lua_State* L)
{
    tolua_open(L);
    // All three names are registered before the first tolua_cclass, because that call links a
    // class to its base by name and needs both metatables in place.
    tolua_usertype(L, "kt.Ref");
    tolua_usertype(L, "TransMsg");
    tolua_usertype(L, "NetUtils");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    // Makes TransMsg a child of "kt.Ref", so methods of the base are found on messages as well.
    // The null collector registers no native destructor for it.
    tolua_cclass(L, "TransMsg", "TransMsg", "kt.Ref", nullptr);
    tolua_cclass(L, "NetUtils", "NetUtils", "", nullptr);
    tolua_beginmodule(L, "NetUtils");
    tolua_function(L, "registerNetRecvScriptCallback", tolua_Game2Lua_NetUtils_registerNetRecvScriptCallback00);
    tolua_function(L, "registerNetRecvScriptHandler", tolua_Game2Lua_NetUtils_registerNetRecvScriptHandler00);
    tolua_function(L, "unregisterProtocolCallback", tolua_Game2Lua_NetUtils_unregisterProtocolCallback00);
    tolua_function(L, "isRegistedProtocol", tolua_Game2Lua_NetUtils_isRegistedProtocol00);
    tolua_function(L, "sendMessage", tolua_Game2Lua_NetUtils_sendMessage00);
    tolua_endmodule(L);

    // Opens the table that tolua_cclass made for TransMsg. The NetUtils table has been closed by
    // now, so these readers do not end up among its static functions.
    tolua_beginmodule(L, "TransMsg");
    tolua_function(L, "remainSize", tolua_Game2Lua_TransMsg_remainSize00);
    tolua_function(L, "readByte", tolua_Game2Lua_TransMsg_readByte00);
    tolua_function(L, "readChar", tolua_Game2Lua_TransMsg_readChar00);
    tolua_function(L, "readWord", tolua_Game2Lua_TransMsg_readWord00);
    tolua_function(L, "readShort", tolua_Game2Lua_TransMsg_readShort00);
    tolua_function(L, "readDWord", tolua_Game2Lua_TransMsg_readDWord00);
    tolua_function(L, "readInt", tolua_Game2Lua_TransMsg_readInt00);
    tolua_function(L, "readStringByLength", tolua_Game2Lua_TransMsg_readStringByLength00);
    tolua_function(L, "readStringByBSTR", tolua_Game2Lua_TransMsg_readStringByBSTR00);
    tolua_endmodule(L);

    tolua_endmodule(L);
    // Links the C++ type to its script name for lookups that start from a native object. The text
    // of typeid().name() differs between compilers, so the key is computed here and not written
    // out.
    g_luaType[typeid(TransMsg).name()] = "TransMsg";
    g_typeCast["TransMsg"] = "TransMsg";
    return 1;
}
