/*
 * Gives Lua scripts the class kt.WebSocket and makes luasocket loadable through require. The three
 * create functions end in pushNew, which starts the socket as its own delegate and leaves its
 * lifetime to the Lua collector. Script functions are kept in ScriptHandlerMgr under the socket's
 * address and an event type; the delegate callbacks look them up when an event comes and drop the
 * event if there is none. The class must be open before register_web_socket_manual adds to its
 * metatable, and register_network_module keeps that order.
 */
#include "lua/services/LuaWebSocket.h"

#include <string>
#include <utility>
#include <vector>

#include "base/KtArrayObject.h"
#include "base/KtString.h"
#include "base/ScriptEngineManager.h"
#include "base/ScriptEngineProtocol.h"
#include "lua.hpp"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/services/LuaXmlHttpRequest.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "tolua++.h"

using kite::network::WebSocket;
using HandlerType = kite::ScriptHandlerMgr::HandlerType;

// luasocket's openers; its compat header is not shipped.
extern "C" int luaopen_socket_core(lua_State* L);
extern "C" int luaopen_mime_core(lua_State* L);

namespace {

// One embedded Lua chunk and the module name it is preloaded under. The size is stored because
// luaL_loadbuffer takes a length, not a terminated text.
struct LuaSocketPart
{
    const char* name;
    const unsigned char* bytes;
    size_t size;
};
#include "lua/LuaSocketParts.inc"

// tolua++ keeps the class metatable in the registry under this name, so the type checks, pushNew
// and register_web_socket_manual must use the same text.
const char kType[] = "kt.WebSocket";

// Serves the events that carry no value of their own. A handler of 0 means that the script
// registered none for this type.
void callCommon(void* object, HandlerType type)
{
    int handler = kite::ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
    if (!handler)
        return;
    kite::CommonScriptEventData data(handler, "");
    kite::ScriptEvent event(kite::kCommonEvent, &data);
    if (auto* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine())
        engine->sendEvent(&event);
}

} // namespace

LuaWebSocket::~LuaWebSocket()
{
    // The handlers go first, so a close reported during closeAndWait finds none and no script
    // function runs while the collector deletes the object.
    kite::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    // Closed here, while this object is still whole: the close reports through its delegate.
    closeAndWait();
}

void LuaWebSocket::onOpen(WebSocket* ws)
{
    // Handlers are stored under the LuaWebSocket address. Casting back to that type gives the same
    // key, whereas a pointer to the Delegate base can lie at another offset in the object.
    if (auto* socket = dynamic_cast<LuaWebSocket*>(ws))
        callCommon(socket, HandlerType::WebSocketOpen);
}

void LuaWebSocket::onClose(WebSocket* ws)
{
    if (auto* socket = dynamic_cast<LuaWebSocket*>(ws))
        callCommon(socket, HandlerType::WebSocketClose);
}

void LuaWebSocket::onError(WebSocket* ws, const WebSocket::ErrorCode& error)
{
    // The error handler gets the error code's number.
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    // The Lua engine is asked for only while a script engine is set; without one the error is
    // dropped.
    auto* engine =
        kite::ScriptEngineManager::getInstance()->getScriptEngine() ? kite::LuaEngine::getInstance() : nullptr;
    if (!socket || !engine)
        return;
    int handler = kite::ScriptHandlerMgr::getInstance()->getObjectHandler(socket, HandlerType::WebSocketError);
    if (!handler)
        return;
    kite::LuaStack* stack = engine->getLuaStack();
    // The argument is pushed before the call, and the 1 passed to executeFunctionByHandler must
    // match the number of values pushed.
    stack->pushInt(static_cast<int>(error));
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

void LuaWebSocket::onMessage(WebSocket* ws, const WebSocket::Data& data)
{
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket)
        return;
    int handler = kite::ScriptHandlerMgr::getInstance()->getObjectHandler(socket, HandlerType::WebSocketMessage);
    auto* engine =
        kite::ScriptEngineManager::getInstance()->getScriptEngine() ? kite::LuaEngine::getInstance() : nullptr;
    // These tests, and the one for null binary data below, come before the first push, so an early
    // return leaves the Lua stack as it was.
    if (handler <= 0 || !engine || !engine->getLuaStack() || !engine->getLuaStack()->luaState())
        return;
    kite::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->luaState();
    if (data.isBinary) {
        if (!data.bytes)
            return;
        lua_createtable(L, static_cast<int>(data.len), 0);
        for (ssize_t i = 0; i < data.len; ++i) {
            // The unsigned cast keeps bytes above 127 positive, and the index moves from base 0 to
            // Lua's base 1: the bytes 00 FF become the table {0, 255}.
            lua_pushinteger(L, static_cast<unsigned char>(data.bytes[i]));
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    } else {
        // The explicit length keeps zero bytes that lie inside the text.
        lua_pushlstring(L, data.bytes ? data.bytes : "", static_cast<size_t>(data.len));
    }
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

// ---- Lua face ----

namespace {

// Checks no type, so callers test argument 1 first. That test lets nil through, so the result can
// be null and each caller handles it.
LuaWebSocket* socketAt(lua_State* L)
{
    return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
}

int pushNew(lua_State* L, const std::string& url, const std::vector<std::string>* protocols)
{
    auto* socket = new LuaWebSocket();
    // The socket is passed as its own delegate, which is what brings its events to the callbacks
    // above.
    socket->init(*socket, url, protocols);
    tolua_pushusertype(L, socket, kType);
    // Makes Lua the owner: the collector then calls ws_collect for this userdata. Without it the
    // socket would outlive its last script reference.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// Called on the class, so argument 1 is the class table and the address is argument 2. tolua_error
// raises a Lua error and does not come back, so no C++ object that needs its destructor may exist
// before the checks are done.
int ws_create(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, kType, 0, &error) || !tolua_isstring(L, 2, 0, &error) ||
        !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'create'.", &error);
        return 0;
    }
    return pushNew(L, tolua_tostring(L, 2, ""), nullptr);
}

int ws_createByAProtocol(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, kType, 0, &error) || !tolua_isstring(L, 2, 0, &error) ||
        !tolua_isstring(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error)) {
        tolua_error(L, "#ferror in function 'createByAProtocol'.", &error);
        return 0;
    }
    std::vector<std::string> protocols{tolua_tostring(L, 3, "")};
    return pushNew(L, tolua_tostring(L, 2, ""), &protocols);
}

int ws_createByProtocolArray(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, kType, 0, &error) || !tolua_isstring(L, 2, 0, &error) ||
        !tolua_isusertable(L, 3, "KTArray", 0, &error) || !tolua_isnoobj(L, 4, &error)) {
        tolua_error(L, "#ferror in function 'createByProtocolArray'.", &error);
        return 0;
    }
    std::vector<std::string> protocols;
    if (auto* array = static_cast<kite::__Array*>(tolua_tousertype(L, 3, nullptr))) {
        // Reading stops at the first element that is not a string: "a", "b", a number, "c" gives
        // only a and b.
        for (ssize_t i = 0; i < array->count(); ++i) {
            auto* name = dynamic_cast<kite::__String*>(array->getObjectAtIndex(i));
            if (!name)
                break;
            protocols.emplace_back(name->getCString());
        }
    }
    return pushNew(L, tolua_tostring(L, 2, ""), &protocols);
}

int ws_getReadyState(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'getReadyState'.", &error);
        return 0;
    }
    LuaWebSocket* socket = socketAt(L);
    // A nil self reads as -1 instead of raising an error.
    lua_pushnumber(L, socket ? static_cast<int>(socket->getReadyState()) : -1);
    return 1;
}

int ws_close(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'close'.", &error);
        return 0;
    }
    if (LuaWebSocket* socket = socketAt(L))
        socket->close();
    return 0;
}

int ws_sendString(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error) || !tolua_isstring(L, 2, 0, &error) || !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'sendString'.", &error);
        return 0;
    }
    LuaWebSocket* socket = socketAt(L);
    size_t length = 0;
    // Read with its length, so a string with zero bytes inside is sent whole. Nil passes the check
    // above and arrives here as null.
    const char* text = lua_tolstring(L, 2, &length);
    if (!socket || !text)
        return 0;
    // A Lua string cannot be taken over: the socket copies it once, into a buffer it already has.
    socket->sendTextOrBinary(text, length);
    return 0;
}

int ws_registerScriptHandler(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) ||
        !tolua_isnumber(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &error);
        return 0;
    }
    LuaWebSocket* socket = socketAt(L);
    if (!socket)
        return 0;
    // The reference keeps the function alive for later events. It is made only after the null
    // test, so none is left without an object to belong to.
    int handler = toluafix_ref_function(L, 2, 0);
    int kind = static_cast<int>(tolua_tonumber(L, 3, 0));
    // Script kinds count from a base 16 below HandlerType, so kind 2 is stored as 18.
    // ws_unregisterScriptHandler must add the same 16 or it would remove another type's handler.
    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(socket, handler, static_cast<HandlerType>(kind + 16));
    return 0;
}

int ws_unregisterScriptHandler(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error) || !tolua_isnumber(L, 2, 0, &error) || !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &error);
        return 0;
    }
    if (LuaWebSocket* socket = socketAt(L)) {
        int kind = static_cast<int>(tolua_tonumber(L, 2, 0));
        kite::ScriptHandlerMgr::getInstance()->removeObjectHandler(socket, static_cast<HandlerType>(kind + 16));
    }
    return 0;
}

int ws_collect(lua_State* L)
{
    delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

} // namespace

int tolua_web_socket_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_usertype(L, "KTArray");
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // ws_collect is given as the class's collector. The functions registered between the inner
    // begin and end land in kt.WebSocket.
    tolua_cclass(L, "WebSocket", kType, "", ws_collect);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", ws_create);
    tolua_function(L, "createByAProtocol", ws_createByAProtocol);
    tolua_function(L, "createByProtocolArray", ws_createByProtocolArray);
    tolua_function(L, "getReadyState", ws_getReadyState);
    tolua_function(L, "close", ws_close);
    tolua_function(L, "sendString", ws_sendString);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// Methods live in the class metatable, found in the registry by name. If the class is not open
// yet, nothing is added and the result is still 1.
int register_web_socket_manual(lua_State* L)
{
    lua_pushstring(L, kType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "registerScriptHandler");
        lua_pushcfunction(L, ws_registerScriptHandler);
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptHandler");
        lua_pushcfunction(L, ws_unregisterScriptHandler);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return 1;
}

int luaopen_lua_extensions(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    // require looks in package.preload before it searches for files, and calls the function stored
    // there on first use.
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    for (const LuaSocketPart& part : kLuaSocketParts) {
        // A leading "=" makes Lua show the name as it stands in error messages, instead of quoting
        // it as source text.
        std::string chunkName = std::string("=") + part.name;
        // This only compiles: the chunk stays on the stack as a function and becomes the module's
        // loader, run at the first require.
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(part.bytes), part.size, chunkName.c_str()) != 0) {
            lua_pop(L, 1); // a part that does not compile stays out
            continue;
        }
        lua_setfield(L, -2, part.name);
    }
    lua_pop(L, 2);
    return 1;
}

int register_network_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        luaopen_lua_extensions(L);
        tolua_web_socket_open(L);
        register_web_socket_manual(L);
        register_xml_http_request(L);
    }
    // The openers are plain calls here, so their returned 1 pushes nothing. Each must leave the
    // stack balanced, or this would pop something other than _G.
    lua_pop(L, 1);
    return 1;
}
