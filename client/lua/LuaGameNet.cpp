// Game networking for scripts: NetUtils, HttpUtils, NetManager, NetUrl, ProtocolUtils, TransMsg.
#include "lua/LuaGameClasses.h"

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "lua/GameLuaSupport.h"
#include "lua/HttpUtils.h"
#include "lua/ToluaFix.h"
#include "net/GameSession.h"
#include "net/NetManager.h"
#include "net/NetUrl.h"
#include "net/NetUtils.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"

using gamelua::argumentError;
using gamelua::invalidSelf;

namespace {

// Opcodes are 16 bits wide, so a script number keeps just its low 16 bits: 65537 arrives as 1 and
// -1 as 65535. The NetUtils bindings that take an opcode read it through here, so registering,
// looking up and sending agree on which opcode a given number means.
unsigned short opcodeAt(lua_State* L, int index)
{
    return static_cast<unsigned short>(gamelua::toInt(L, index));
}

// ---- NetUtils ----------------------------------------------------------------------------------

int tolua_Game2Lua_NetUtils_registerNetRecvScriptCallback00(lua_State* L)
{
    // These are static members called with a colon, as in
    // NetUtils:registerNetRecvScriptCallback(op, name), so the class table sits at index 1 and the
    // real arguments start at 2. The closing tolua_isnoobj test rejects surplus arguments, and err
    // remembers which index failed for the message that argumentError builds.
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "registerNetRecvScriptCallback", &err);
    NetUtils::registerNetRecvScriptCallback(opcodeAt(L, 2), tolua_tostring(L, 3, nullptr));
    return 0;
}

// Unlike the callback variant, which passes a string, this one takes a Lua function.
// toluafix_ref_function turns it into an integer id that keeps the function referenced, and
// NetUtils is handed that id.
int tolua_Game2Lua_NetUtils_registerNetRecvScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "registerNetRecvScriptHandler", &err);
    // The test for 0 comes after the narrowing to 16 bits, so 65536 is ignored just like 0. It
    // must also stay ahead of toluafix_ref_function, since taking the reference is a lasting side
    // effect.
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
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "unregisterProtocolCallback", &err);
    NetUtils::unregisterProtocolCallback(opcodeAt(L, 2));
    return 0;
}

int tolua_Game2Lua_NetUtils_isRegistedProtocol00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "isRegistedProtocol", &err);
    // The answer comes straight from the GameSession singleton and not through NetUtils, unlike
    // the other bindings of this group.
    tolua_pushboolean(L, GameSession::getInstance()->isExistProtocol(opcodeAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_NetUtils_sendMessage00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUtils", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !gamelua::isObjectByReference(L, 3, "const TransMsg", &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "sendMessage", &err);
    const auto* message = static_cast<const TransMsg*>(tolua_tousertype(L, 3, nullptr));
    // A deleted message has no bytes to send.
    if (!message)
        return invalidSelf(L, "sendMessage");
    NetUtils::sendMessage(opcodeAt(L, 2), *message);
    return 0;
}

// ---- HttpUtils ---------------------------------------------------------------------------------

int tolua_Game2Lua_HttpUtils_sendNetData00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "sendNetData", &err);
    HttpUtils::sendNetData(tolua_tostring(L, 2, nullptr), tolua_tostring(L, 3, nullptr));
    return 0;
}

int tolua_Game2Lua_HttpUtils_registerNetRecvScriptCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "registerNetRecvScriptCallback", &err);
    HttpUtils::registerNetRecvScriptCallback(tolua_tostring(L, 2, nullptr), tolua_tostring(L, 3, nullptr));
    return 0;
}

// HTTP replies are matched by a string tag where NetUtils uses a numeric opcode. The tag check
// lets nil through because tolua_isstring accepts nil, which is why nil needs its own test before
// the function is referenced.
int tolua_Game2Lua_HttpUtils_registerNetRecvScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "registerNetRecvScriptHandler", &err);
    // Any tag but nil; a nil tag takes no handler id.
    if (lua_isnil(L, 2))
        return 0;
    HttpUtils::registerNetRecvScriptHandler(tolua_tostring(L, 2, nullptr), toluafix_ref_function(L, 3, 0));
    return 0;
}

int tolua_Game2Lua_HttpUtils_isRegistedProtocol00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "isRegistedProtocol", &err);
    tolua_pushboolean(L, HttpUtils::isRegistedProtocol(tolua_tostring(L, 2, nullptr)));
    return 1;
}

int tolua_Game2Lua_HttpUtils_unregisterProtocolCallback00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "HttpUtils", 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "unregisterProtocolCallback", &err);
    HttpUtils::unregisterProtocolCallback(tolua_tostring(L, 2, nullptr));
    return 0;
}

// ---- NetManager --------------------------------------------------------------------------------

NetManager* managerSelf(lua_State* L, const char* type, const char* member, int args)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err))
        return argumentError(L, member, &err), nullptr;
    if (args >= 1 && !tolua_isstring(L, 2, 0, &err))
        return argumentError(L, member, &err), nullptr;
    if (!tolua_isnoobj(L, 2 + args, &err))
        return argumentError(L, member, &err), nullptr;
    // A nil self passes tolua_isusertype, and a userdata that has been emptied still has the right
    // type. Both give a null pointer here, so the type check alone is not enough.
    auto* self = static_cast<NetManager*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        invalidSelf(L, member);
    return self;
}

int tolua_Game2Lua_NetManager_getInstance00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetManager", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getInstance", &err);
    // No collector is attached to this value, so Lua dropping its userdata leaves the native
    // singleton alone. Its life ends through destroyInstance.
    tolua_pushusertype(L, NetManager::getInstance(), "NetManager");
    return 1;
}

int tolua_Game2Lua_NetManager_destroyInstance00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetManager", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "destroyInstance", &err);
    // The address is saved first because destroyInstance may clear sm_pInstance. Comparing the two
    // afterwards tells whether the manager really went; if it stayed, its Lua value must keep
    // working and is left untouched.
    NetManager* before = NetManager::sm_pInstance;
    NetManager::destroyInstance();
    // The manager goes when no request holds it; its Lua value must not outlive it.
    if (before && NetManager::sm_pInstance != before) {
        // tolua++ caches userdata by native address, so pushing the old address brings back the
        // value that scripts already hold, and emptying it affects those copies too. The pointer
        // serves purely as a lookup key here, since the object behind it has been destroyed. The
        // pop leaves the stack as it was.
        tolua_pushusertype(L, before, "NetManager");
        gamelua::emptyUserdata(L, -1);
        lua_pop(L, 1);
    }
    return 0;
}

int tolua_Game2Lua_NetManager_setUrl00(lua_State* L)
{
    NetManager* self = managerSelf(L, "NetManager", "setUrl", 1);
    self->setUrl(gamelua::toText(L, 2));
    return 0;
}

int tolua_Game2Lua_NetManager_getUrl00(lua_State* L)
{
    // Asking for the const type accepts both const and plain managers, because tolua++ treats the
    // const type as a base of the plain one. Setters name the plain type and so refuse a const
    // object.
    NetManager* self = managerSelf(L, "const NetManager", "getUrl", 0);
    // The text is copied into Lua within this one expression, so it stays valid even if getUrl
    // returns a temporary string. The copy ends at the first zero byte.
    tolua_pushstring(L, self->getUrl().c_str());
    return 1;
}

// This does its own checks because managerSelf can only verify a string argument, and the type is
// a number. Scripts would normally pass one of the constants registered on the class, such as
// NetManager.GET.
int tolua_Game2Lua_NetManager_setType00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "NetManager", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "setType", &err);
    auto* self = static_cast<NetManager*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "setType");
    self->setType(gamelua::toInt(L, 2));
    return 0;
}

int tolua_Game2Lua_NetManager_getType00(lua_State* L)
{
    NetManager* self = managerSelf(L, "const NetManager", "getType", 0);
    tolua_pushnumber(L, self->getType());
    return 1;
}

int tolua_Game2Lua_NetManager_sendMessage00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "NetManager", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isboolean(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "sendMessage", &err);
    auto* self = static_cast<NetManager*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "sendMessage");
    // tolua_isstring accepts nil, for which tolua_tostring gives a null pointer. The fallbacks
    // below turn that into an empty string before the native call. The pointers belong to Lua and
    // stay valid while the values remain on this call's stack.
    const char* tag = tolua_tostring(L, 2, nullptr);
    const char* body = tolua_tostring(L, 3, nullptr);
    // An omitted flag means true, but an explicit nil means false: lua_isnone is true just for a
    // missing argument, while nil passes the boolean check and converts to false. A script wrapper
    // that forwards an unset variable therefore gets false, not the default.
    const bool flag = lua_isnone(L, 4) ? true : lua_toboolean(L, 4) != 0;
    tolua_pushboolean(L, self->sendMessage(tag ? tag : "", body ? body : "", flag));
    return 1;
}

// ---- NetUrl and NetUrl.serverInfo --------------------------------------------------------------

int tolua_Game2Lua_NetUrl_getInstance00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "NetUrl", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getInstance", &err);
    tolua_pushusertype(L, NetUrl::getInstance(), "NetUrl");
    return 1;
}

// The host is passed to the native side by reference, so it has to be a live object. Self and host
// are tested for null separately, and both cases are reported under the member name setNetHost.
int tolua_Game2Lua_NetUrl_setNetHost00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "NetUrl", 0, &err) ||
        !gamelua::isObjectByReference(L, 2, "const NetUrl::serverInfo", &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "setNetHost", &err);
    auto* self = static_cast<NetUrl*>(tolua_tousertype(L, 1, nullptr));
    const auto* host = static_cast<const NetUrl::serverInfo*>(tolua_tousertype(L, 2, nullptr));
    if (!self)
        return invalidSelf(L, "setNetHost");
    // A host whose native object has gone holds nothing to copy.
    if (!host)
        return invalidSelf(L, "setNetHost");
    self->setNetHost(*host);
    return 0;
}

int tolua_Game2Lua_NetUrl_getHost00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "const NetUrl", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getHost", &err);
    auto* self = static_cast<const NetUrl*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "getHost");
    tolua_pushstring(L, self->getHost().c_str());
    return 1;
}

// One body serves the four string fields: the member pointer is a template argument that selects
// the field, and name is used just for the error text. The same pairing appears in the setter
// below, so the field and its name must be supplied together, which the macro takes care of.
template <std::string NetUrl::serverInfo::*Field> int getServerInfoField(lua_State* L, const char* name)
{
    auto* self = static_cast<NetUrl::serverInfo*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return gamelua::invalidSelfVariable(L, name);
    tolua_pushstring(L, (self->*Field).c_str());
    return 1;
}

// On an assignment tolua++ calls the setter with the object at index 1 and the new value at index
// 2. The object is resolved first, so a dead object is reported before a value of the wrong type,
// and the field changes only after both tests pass.
template <std::string NetUrl::serverInfo::*Field> int setServerInfoField(lua_State* L, const char* name)
{
    auto* self = static_cast<NetUrl::serverInfo*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return gamelua::invalidSelfVariable(L, name);
    tolua_Error err;
    if (!tolua_isstring(L, 2, 0, &err))
        return gamelua::assignmentError(L, &err);
    self->*Field = gamelua::toText(L, 2);
    return 0;
}

// tolua++ wants plain functions, so the macro stamps out a getter and setter pair around the
// templates. The field names begin with an underscore, which joins the two in the prefix: _name
// gives tolua_get_NetUrl__serverInfo___name, with three. The registration code spells the names
// that way.
#define KITE_SERVERINFO_FIELD(field)                                                                                   \
    int tolua_get_NetUrl__serverInfo__##field(lua_State* L)                                                            \
    {                                                                                                                  \
        return getServerInfoField<&NetUrl::serverInfo::field>(L, #field);                                              \
    }                                                                                                                  \
    int tolua_set_NetUrl__serverInfo__##field(lua_State* L)                                                            \
    {                                                                                                                  \
        return setServerInfoField<&NetUrl::serverInfo::field>(L, #field);                                              \
    }

KITE_SERVERINFO_FIELD(_name)
KITE_SERVERINFO_FIELD(_ip)
KITE_SERVERINFO_FIELD(_port)
KITE_SERVERINFO_FIELD(_dir)

#undef KITE_SERVERINFO_FIELD

// ---- ProtocolUtils -----------------------------------------------------------------------------

int tolua_collect_ProtocolUtils(lua_State* L)
{
    delete static_cast<ProtocolUtils*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Both constructors end here, and owned decides who frees the object. With true it is registered
// for collection and Lua deletes it through the collector; with false it lives until a script
// calls delete. The arguments are checked before the allocation, so a bad call leaves no object
// behind.
int pushNewProtocolUtils(lua_State* L, bool owned)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "ProtocolUtils", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, owned ? "new_local" : "new", &err);
    tolua_pushusertype(L, new ProtocolUtils(), "ProtocolUtils");
    if (owned)
        tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int tolua_Game2Lua_ProtocolUtils_new00(lua_State* L)
{
    return pushNewProtocolUtils(L, false);
}

int tolua_Game2Lua_ProtocolUtils_new00_local(lua_State* L)
{
    return pushNewProtocolUtils(L, true);
}

// The caller evaluates its argument checks before this body runs, so err may already describe a
// bad argument. A failing self check then overwrites it, which means a wrong self is the error
// reported when both are wrong. Null for a nil or deleted object is returned without an error,
// unlike messageSelf, so callers must test for it.
ProtocolUtils* protocolSelf(lua_State* L, const char* member, tolua_Error* err, bool argumentOk)
{
    if (!tolua_isusertype(L, 1, "ProtocolUtils", 0, err) || !argumentOk)
        return argumentError(L, member, err), nullptr;
    return static_cast<ProtocolUtils*>(tolua_tousertype(L, 1, nullptr));
}

int tolua_Game2Lua_ProtocolUtils_delete00(lua_State* L)
{
    tolua_Error err;
    ProtocolUtils* self = protocolSelf(L, "delete", &err, tolua_isnoobj(L, 2, &err));
    if (!self)
        return invalidSelf(L, "delete");
    delete self;
    // Emptying has to follow the delete, as the script still holds this userdata. Later calls then
    // find a null pointer and report an invalid self instead of touching freed memory.
    gamelua::emptyUserdata(L, 1);
    return 0;
}

int tolua_Game2Lua_ProtocolUtils_setData00(lua_State* L)
{
    tolua_Error err;
    ProtocolUtils* self =
        protocolSelf(L, "setData", &err, tolua_isuserdata(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err));
    if (!self)
        return invalidSelf(L, "setData");
    self->setData(static_cast<const char*>(tolua_touserdata(L, 2, nullptr)));
    return 0;
}

int tolua_Game2Lua_ProtocolUtils_setTag00(lua_State* L)
{
    tolua_Error err;
    ProtocolUtils* self = protocolSelf(L, "setTag", &err, tolua_isstring(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err));
    if (!self)
        return invalidSelf(L, "setTag");
    self->setTag(tolua_tostring(L, 2, nullptr));
    return 0;
}

// Getters and setters share this lookup. The getters dereference the result in the same
// expression, so they rely on invalidSelfVariable not returning when the object is null.
ProtocolUtils* protocolVariableSelf(lua_State* L, const char* field)
{
    auto* self = static_cast<ProtocolUtils*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        gamelua::invalidSelfVariable(L, field);
    return self;
}

int tolua_get_ProtocolUtils_proTag(lua_State* L)
{
    tolua_pushstring(L, protocolVariableSelf(L, "proTag")->proTag);
    return 1;
}

int tolua_get_ProtocolUtils_pData(lua_State* L)
{
    // The data is pushed as zero-terminated text and uLen plays no part, so a script sees the
    // bytes up to the first zero: the bytes 65, 66, 0, 67 come out as the two characters AB.
    tolua_pushstring(L, protocolVariableSelf(L, "pData")->pData);
    return 1;
}

int tolua_get_ProtocolUtils_uLen(lua_State* L)
{
    tolua_pushnumber(L, protocolVariableSelf(L, "uLen")->uLen);
    return 1;
}

int tolua_set_ProtocolUtils_uLen(lua_State* L)
{
    ProtocolUtils* self = protocolVariableSelf(L, "uLen");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        return gamelua::assignmentError(L, &err);
    // The length is read as unsigned, so the conversion goes through toUInt and not the signed
    // toInt used for small values.
    self->uLen = gamelua::toUInt(L, 2);
    return 0;
}

int tolua_get_ProtocolUtils_errCode(lua_State* L)
{
    tolua_pushnumber(L, protocolVariableSelf(L, "errCode")->errCode);
    return 1;
}

int tolua_set_ProtocolUtils_errCode(lua_State* L)
{
    ProtocolUtils* self = protocolVariableSelf(L, "errCode");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        return gamelua::assignmentError(L, &err);
    // The field is set from a single byte, so larger numbers wrap: 256 is stored as 0 and -1 as
    // 255. A script that reads the field back sees the wrapped value.
    self->errCode = static_cast<uint8_t>(gamelua::toInt(L, 2));
    return 0;
}

// ---- TransMsg ----------------------------------------------------------------------------------

int tolua_collect_TransMsg(lua_State* L)
{
    delete static_cast<TransMsg*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The pointer and the length are both optional; with neither given, the message is built from a
// null pointer and length 0. The length limit is tested before the allocation because luaL_error
// does not return, and an object created earlier would be leaked. As with ProtocolUtils, owned
// decides whether Lua's collector frees the result.
int pushNewTransMsg(lua_State* L, bool owned)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "TransMsg", 0, &err) || !tolua_isuserdata(L, 2, 1, &err) ||
        !tolua_isnumber(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, owned ? "new_local" : "new", &err);
    const void* data = tolua_touserdata(L, 2, nullptr);
    const int length = gamelua::toInt(L, 3, 0);
    // The copy is at most one frame's payload: a longer count cannot describe a game message
    // and would read past whatever block the pointer names.
    if (data && length > GameSession::kMaxPayload)
        return luaL_error(L, "TransMsg: length %d is over %d bytes", length, GameSession::kMaxPayload);
    tolua_pushusertype(L, new TransMsg(data, length), "TransMsg");
    if (owned)
        tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int tolua_Game2Lua_TransMsg_new00(lua_State* L)
{
    return pushNewTransMsg(L, false);
}

int tolua_Game2Lua_TransMsg_new00_local(lua_State* L)
{
    return pushNewTransMsg(L, true);
}

// The object of an instance member after its arguments have been checked; raises otherwise.
TransMsg* messageSelf(lua_State* L, const char* member, bool isConst, bool argumentsOk, tolua_Error* err)
{
    // Members that only read ask for the const type and so accept const and plain messages alike,
    // while members that write or move the read position ask for the plain type. The argument
    // checks have already run in the caller, and err holds their failure unless the self check
    // fails too and replaces it.
    if (!tolua_isusertype(L, 1, isConst ? "const TransMsg" : "TransMsg", 0, err) || !argumentsOk)
        return argumentError(L, member, err), nullptr;
    auto* self = static_cast<TransMsg*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        invalidSelf(L, member);
    return self;
}

// Form for members without arguments: anything at index 2 is an error. The tolua_isnoobj call is
// evaluated before the longer overload is entered, so err is filled in by the time that overload
// may need it.
TransMsg* messageSelf(lua_State* L, const char* member, bool isConst = false)
{
    tolua_Error err;
    return messageSelf(L, member, isConst, tolua_isnoobj(L, 2, &err), &err);
}

// Form for members with exactly one numeric argument. A string that Lua can convert, such as "12",
// counts as a number here because the check follows lua_isnumber.
TransMsg* messageSelfWithNumber(lua_State* L, const char* member)
{
    tolua_Error err;
    const bool ok = tolua_isnumber(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err);
    return messageSelf(L, member, false, ok, &err);
}

int tolua_Game2Lua_TransMsg_delete00(lua_State* L)
{
    // messageSelf raises on a null object, so a second delete of the same value ends in a Lua
    // error and never reaches the delete expression. That works because the userdata is emptied
    // right after the first one.
    delete messageSelf(L, "delete");
    gamelua::emptyUserdata(L, 1);
    return 0;
}

int tolua_Game2Lua_TransMsg_reset00(lua_State* L)
{
    messageSelf(L, "reset")->reset();
    return 0;
}

int tolua_Game2Lua_TransMsg_allData00(lua_State* L)
{
    // The script receives a bare address, which neither copies the bytes nor keeps the message
    // alive, so it must not be used once the message is gone. It passes the userdata checks of
    // TransMsg.new and writeData, where dataSize supplies the matching count. The cast is there
    // because lua_pushlightuserdata takes a non-const pointer.
    lua_pushlightuserdata(L, const_cast<char*>(messageSelf(L, "allData", true)->allData()));
    return 1;
}

int tolua_Game2Lua_TransMsg_dataSize00(lua_State* L)
{
    tolua_pushnumber(L, messageSelf(L, "dataSize", true)->dataSize());
    return 1;
}

int tolua_Game2Lua_TransMsg_remainData00(lua_State* L)
{
    // Pairs with remainSize as allData does with dataSize, and is subject to the same lifetime
    // rule.
    lua_pushlightuserdata(L, const_cast<char*>(messageSelf(L, "remainData", true)->remainData()));
    return 1;
}

int tolua_Game2Lua_TransMsg_remainSize00(lua_State* L)
{
    tolua_pushnumber(L, messageSelf(L, "remainSize", true)->remainSize());
    return 1;
}

int tolua_Game2Lua_TransMsg_skip00(lua_State* L)
{
    TransMsg* self = messageSelfWithNumber(L, "skip");
    const int count = gamelua::toInt(L, 2);
    // A negative count is dropped silently and the read position stays where it is, so skip cannot
    // be used to step back.
    if (count >= 0)
        self->skip(count);
    return 0;
}

// The template takes both the parameter type and the writer, so the cast always matches the width
// being written. Out-of-range numbers wrap and raise no error: writeByte(300) writes 44 and
// writeWord(-1) writes 65535.
template <class T, void (TransMsg::*Write)(T)> int writeInteger(lua_State* L, const char* member)
{
    TransMsg* self = messageSelfWithNumber(L, member);
    // Truncated to 32 bits, then the parameter keeps its low bits.
    (self->*Write)(static_cast<T>(gamelua::toInt(L, 2)));
    return 0;
}

int tolua_Game2Lua_TransMsg_writeByte00(lua_State* L)
{
    return writeInteger<unsigned char, &TransMsg::writeByte>(L, "writeByte");
}
int tolua_Game2Lua_TransMsg_writeChar00(lua_State* L)
{
    return writeInteger<char, &TransMsg::writeChar>(L, "writeChar");
}
int tolua_Game2Lua_TransMsg_writeWord00(lua_State* L)
{
    return writeInteger<unsigned short, &TransMsg::writeWord>(L, "writeWord");
}
int tolua_Game2Lua_TransMsg_writeShort00(lua_State* L)
{
    return writeInteger<short, &TransMsg::writeShort>(L, "writeShort");
}
int tolua_Game2Lua_TransMsg_writeInt00(lua_State* L)
{
    return writeInteger<int, &TransMsg::writeInt>(L, "writeInt");
}

int tolua_Game2Lua_TransMsg_writeDWord00(lua_State* L)
{
    // This bypasses writeInteger because that goes through the signed toInt, while the upper half
    // of the range, from 2147483648 to 4294967295, does not fit a signed 32-bit integer.
    messageSelfWithNumber(L, "writeDWord")->writeDWord(gamelua::toUInt(L, 2));
    return 0;
}

int tolua_Game2Lua_TransMsg_writeFloat00(lua_State* L)
{
    // Lua's double is narrowed to single precision, so some values change on the way: 16777217 is
    // written as 16777216.
    messageSelfWithNumber(L, "writeFloat")->writeFloat(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int tolua_Game2Lua_TransMsg_writeBlean00(lua_State* L)
{
    tolua_Error err;
    // tolua_isboolean accepts an explicit nil, which is then written as false, but a missing
    // argument is an error since no default is allowed.
    const bool ok = tolua_isboolean(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err);
    messageSelf(L, "writeBlean", false, ok, &err)->writeBlean(lua_toboolean(L, 2) != 0);
    return 0;
}

// The self check finishes before the read, so a bad call does not consume any bytes. Widening to
// lua_Number loses nothing: a double holds every 32-bit integer and every float exactly, including
// DWord values above 2147483647.
template <class T, T (TransMsg::*Read)()> int readNumber(lua_State* L, const char* member)
{
    tolua_pushnumber(L, static_cast<lua_Number>((messageSelf(L, member)->*Read)()));
    return 1;
}

int tolua_Game2Lua_TransMsg_readByte00(lua_State* L)
{
    return readNumber<unsigned char, &TransMsg::readByte>(L, "readByte");
}
// This stays out of readNumber because plain char is unsigned on some platforms, many ARM builds
// among them. There the byte 200 would reach the script as 200, while the cast gives -56
// everywhere.
int tolua_Game2Lua_TransMsg_readChar00(lua_State* L)
{
    // The byte is signed whatever char is here.
    tolua_pushnumber(L, static_cast<signed char>(messageSelf(L, "readChar")->readChar()));
    return 1;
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
    return readNumber<unsigned int, &TransMsg::readDWord>(L, "readDWord");
}
int tolua_Game2Lua_TransMsg_readInt00(lua_State* L)
{
    return readNumber<int, &TransMsg::readInt>(L, "readInt");
}
int tolua_Game2Lua_TransMsg_readFloat00(lua_State* L)
{
    return readNumber<float, &TransMsg::readFloat>(L, "readFloat");
}

int tolua_Game2Lua_TransMsg_readBoolean00(lua_State* L)
{
    tolua_pushboolean(L, messageSelf(L, "readBoolean")->readBoolean());
    return 1;
}

int tolua_Game2Lua_TransMsg_writeString00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err);
    // A number is accepted as well, and Lua converts it to text in place, so 5 is written as "5".
    // The pointer belongs to Lua and is good for the length of this call.
    messageSelf(L, "writeString", false, ok, &err)->writeString(tolua_tostring(L, 2, nullptr));
    return 0;
}

int tolua_Game2Lua_TransMsg_readString00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isnumber(L, 2, 1, &err) && tolua_isnoobj(L, 3, &err);
    TransMsg* self = messageSelf(L, "readString", false, ok, &err);
    // The argument may be left out, in which case 0 is passed. A given number is narrowed to one
    // char before the call. The result is pushed as zero-terminated text, so Lua gets its own
    // copy.
    tolua_pushstring(L, self->readString(static_cast<char>(gamelua::toInt(L, 2, 0))));
    return 1;
}

int tolua_Game2Lua_TransMsg_writeBSTR00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err);
    TransMsg* self = messageSelf(L, "writeBSTR", false, ok, &err);
    // The object is checked before this string is built, because a Lua error raised by longjmp
    // would skip the destructor of a live std::string. The same text is then handed back to the
    // script as the result, cut at its first zero byte if it has one.
    const std::string text = gamelua::toText(L, 2);
    self->writeBSTR(text);
    tolua_pushstring(L, text.c_str());
    return 1;
}

int tolua_Game2Lua_TransMsg_readStringByLength00(lua_State* L)
{
    // The result is kept in a local string and pushed through c_str, so the script sees it up to
    // the first zero byte even when the bytes read go on beyond that.
    const std::string text = messageSelfWithNumber(L, "readStringByLength")->readStringByLength(gamelua::toInt(L, 2));
    tolua_pushstring(L, text.c_str());
    return 1;
}

int tolua_Game2Lua_TransMsg_readStringByBSTR00(lua_State* L)
{
    const std::string text = messageSelf(L, "readStringByBSTR")->readStringByBSTR();
    tolua_pushstring(L, text.c_str());
    return 1;
}

int tolua_Game2Lua_TransMsg_writeData00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isuserdata(L, 2, 0, &err) && tolua_isnumber(L, 3, 0, &err) && tolua_isnoobj(L, 4, &err);
    TransMsg* self = messageSelf(L, "writeData", false, ok, &err);
    // The range is tested before the write, so a rejected call leaves the message as it was.
    // Unlike skip, which ignores a negative count, this raises an error, and 0 is allowed.
    const int count = gamelua::toInt(L, 3);
    // No game message carries more than a frame's payload; a count beyond that (or below 0) is
    // a script's mistake that would read outside the block the pointer names.
    if (count < 0 || count > GameSession::kMaxPayload)
        return luaL_error(L, "writeData: count %d is outside 0 to %d", count, GameSession::kMaxPayload);
    self->writeData(tolua_touserdata(L, 2, nullptr), count);
    return 0;
}

} // namespace

// tolua_cclass has to come before tolua_beginmodule, which opens the class table for the functions
// that follow, and tolua_endmodule must balance it or later registrations land in the wrong table.
// The null collector means Lua never frees objects of this type. A function that is defined above
// but not listed here cannot be reached from scripts.
void tolua_Game2Lua_register_NetUtils(lua_State* L)
{
    tolua_cclass(L, "NetUtils", "NetUtils", "", nullptr);
    tolua_beginmodule(L, "NetUtils");
    tolua_function(L, "registerNetRecvScriptCallback", tolua_Game2Lua_NetUtils_registerNetRecvScriptCallback00);
    tolua_function(L, "registerNetRecvScriptHandler", tolua_Game2Lua_NetUtils_registerNetRecvScriptHandler00);
    tolua_function(L, "unregisterProtocolCallback", tolua_Game2Lua_NetUtils_unregisterProtocolCallback00);
    tolua_function(L, "isRegistedProtocol", tolua_Game2Lua_NetUtils_isRegistedProtocol00);
    tolua_function(L, "sendMessage", tolua_Game2Lua_NetUtils_sendMessage00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_HttpUtils(lua_State* L)
{
    tolua_cclass(L, "HttpUtils", "HttpUtils", "", nullptr);
    tolua_beginmodule(L, "HttpUtils");
    tolua_function(L, "sendNetData", tolua_Game2Lua_HttpUtils_sendNetData00);
    tolua_function(L, "registerNetRecvScriptCallback", tolua_Game2Lua_HttpUtils_registerNetRecvScriptCallback00);
    tolua_function(L, "registerNetRecvScriptHandler", tolua_Game2Lua_HttpUtils_registerNetRecvScriptHandler00);
    tolua_function(L, "isRegistedProtocol", tolua_Game2Lua_HttpUtils_isRegistedProtocol00);
    tolua_function(L, "unregisterProtocolCallback", tolua_Game2Lua_HttpUtils_unregisterProtocolCallback00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_NetManager(lua_State* L)
{
    tolua_cclass(L, "NetManager", "NetManager", "", nullptr);
    tolua_beginmodule(L, "NetManager");
    // The request types are copied in as plain numbers, so scripts can give them to setType and
    // compare them with what getType returns.
    tolua_constant(L, "GET", NetManager::GET);
    tolua_constant(L, "POST", NetManager::POST);
    tolua_constant(L, "PUT", NetManager::PUT);
    tolua_constant(L, "DELETE", NetManager::DELETE);
    tolua_constant(L, "UNKNOWN", NetManager::UNKNOWN);
    tolua_function(L, "getInstance", tolua_Game2Lua_NetManager_getInstance00);
    tolua_function(L, "destroyInstance", tolua_Game2Lua_NetManager_destroyInstance00);
    tolua_function(L, "setUrl", tolua_Game2Lua_NetManager_setUrl00);
    tolua_function(L, "getUrl", tolua_Game2Lua_NetManager_getUrl00);
    tolua_function(L, "setType", tolua_Game2Lua_NetManager_setType00);
    tolua_function(L, "getType", tolua_Game2Lua_NetManager_getType00);
    tolua_function(L, "sendMessage", tolua_Game2Lua_NetManager_sendMessage00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_NetUrl(lua_State* L)
{
    tolua_cclass(L, "NetUrl", "NetUrl", "", nullptr);
    tolua_beginmodule(L, "NetUrl");
    tolua_function(L, "getInstance", tolua_Game2Lua_NetUrl_getInstance00);
    tolua_function(L, "setNetHost", tolua_Game2Lua_NetUrl_setNetHost00);
    tolua_function(L, "getHost", tolua_Game2Lua_NetUrl_getHost00);
    tolua_endmodule(L);
    // The module is opened a second time so that serverInfo is nested in it and scripts reach it
    // as NetUrl.serverInfo. The native type name, NetUrl::serverInfo, is a separate string and
    // must match the one setNetHost checks for. Two modules are open from here on, hence the two
    // closing calls.
    tolua_beginmodule(L, "NetUrl");
    tolua_cclass(L, "serverInfo", "NetUrl::serverInfo", "", nullptr);
    tolua_beginmodule(L, "serverInfo");
    tolua_variable(L, "_name", tolua_get_NetUrl__serverInfo___name, tolua_set_NetUrl__serverInfo___name);
    tolua_variable(L, "_ip", tolua_get_NetUrl__serverInfo___ip, tolua_set_NetUrl__serverInfo___ip);
    tolua_variable(L, "_port", tolua_get_NetUrl__serverInfo___port, tolua_set_NetUrl__serverInfo___port);
    tolua_variable(L, "_dir", tolua_get_NetUrl__serverInfo___dir, tolua_set_NetUrl__serverInfo___dir);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_ProtocolUtils(lua_State* L)
{
    // The collector given here frees objects made by new_local or by calling the class itself,
    // since .call maps to the same function. Objects made by new are not registered for collection
    // and need an explicit delete.
    tolua_cclass(L, "ProtocolUtils", "ProtocolUtils", "Ref", tolua_collect_ProtocolUtils);
    tolua_beginmodule(L, "ProtocolUtils");
    tolua_function(L, "new", tolua_Game2Lua_ProtocolUtils_new00);
    tolua_function(L, "new_local", tolua_Game2Lua_ProtocolUtils_new00_local);
    tolua_function(L, ".call", tolua_Game2Lua_ProtocolUtils_new00_local);
    tolua_function(L, "delete", tolua_Game2Lua_ProtocolUtils_delete00);
    tolua_function(L, "setData", tolua_Game2Lua_ProtocolUtils_setData00);
    tolua_function(L, "setTag", tolua_Game2Lua_ProtocolUtils_setTag00);
    // proTag and pData have no setter, so a script assignment does not reach the native fields.
    // They are filled through setTag and setData instead.
    tolua_variable(L, "proTag", tolua_get_ProtocolUtils_proTag, nullptr);
    tolua_variable(L, "pData", tolua_get_ProtocolUtils_pData, nullptr);
    tolua_variable(L, "uLen", tolua_get_ProtocolUtils_uLen, tolua_set_ProtocolUtils_uLen);
    tolua_variable(L, "errCode", tolua_get_ProtocolUtils_errCode, tolua_set_ProtocolUtils_errCode);
    tolua_endmodule(L);
}

// As with ProtocolUtils, TransMsg(...) is the collected form and TransMsg:new(...) the one a
// script must delete. Names here are the script interface and differ from the usual spelling in
// places, such as writeBlean, whose counterpart is readBoolean; renaming one would break scripts
// that call it.
void tolua_Game2Lua_register_TransMsg(lua_State* L)
{
    tolua_cclass(L, "TransMsg", "TransMsg", "private kite::Ref", tolua_collect_TransMsg);
    tolua_beginmodule(L, "TransMsg");
    tolua_function(L, "new", tolua_Game2Lua_TransMsg_new00);
    tolua_function(L, "new_local", tolua_Game2Lua_TransMsg_new00_local);
    tolua_function(L, ".call", tolua_Game2Lua_TransMsg_new00_local);
    tolua_function(L, "delete", tolua_Game2Lua_TransMsg_delete00);
    tolua_function(L, "reset", tolua_Game2Lua_TransMsg_reset00);
    tolua_function(L, "allData", tolua_Game2Lua_TransMsg_allData00);
    tolua_function(L, "dataSize", tolua_Game2Lua_TransMsg_dataSize00);
    tolua_function(L, "remainData", tolua_Game2Lua_TransMsg_remainData00);
    tolua_function(L, "remainSize", tolua_Game2Lua_TransMsg_remainSize00);
    tolua_function(L, "skip", tolua_Game2Lua_TransMsg_skip00);
    tolua_function(L, "writeByte", tolua_Game2Lua_TransMsg_writeByte00);
    tolua_function(L, "writeChar", tolua_Game2Lua_TransMsg_writeChar00);
    tolua_function(L, "writeBlean", tolua_Game2Lua_TransMsg_writeBlean00);
    tolua_function(L, "writeWord", tolua_Game2Lua_TransMsg_writeWord00);
    tolua_function(L, "writeShort", tolua_Game2Lua_TransMsg_writeShort00);
    tolua_function(L, "writeDWord", tolua_Game2Lua_TransMsg_writeDWord00);
    tolua_function(L, "writeInt", tolua_Game2Lua_TransMsg_writeInt00);
    tolua_function(L, "writeFloat", tolua_Game2Lua_TransMsg_writeFloat00);
    tolua_function(L, "readByte", tolua_Game2Lua_TransMsg_readByte00);
    tolua_function(L, "readChar", tolua_Game2Lua_TransMsg_readChar00);
    tolua_function(L, "readBoolean", tolua_Game2Lua_TransMsg_readBoolean00);
    tolua_function(L, "readWord", tolua_Game2Lua_TransMsg_readWord00);
    tolua_function(L, "readShort", tolua_Game2Lua_TransMsg_readShort00);
    tolua_function(L, "readDWord", tolua_Game2Lua_TransMsg_readDWord00);
    tolua_function(L, "readInt", tolua_Game2Lua_TransMsg_readInt00);
    tolua_function(L, "readFloat", tolua_Game2Lua_TransMsg_readFloat00);
    tolua_function(L, "writeString", tolua_Game2Lua_TransMsg_writeString00);
    tolua_function(L, "readString", tolua_Game2Lua_TransMsg_readString00);
    tolua_function(L, "writeBSTR", tolua_Game2Lua_TransMsg_writeBSTR00);
    tolua_function(L, "readStringByLength", tolua_Game2Lua_TransMsg_readStringByLength00);
    tolua_function(L, "readStringByBSTR", tolua_Game2Lua_TransMsg_readStringByBSTR00);
    tolua_function(L, "writeData", tolua_Game2Lua_TransMsg_writeData00);
    tolua_endmodule(L);
}
