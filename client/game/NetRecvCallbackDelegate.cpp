/*
 * Delivers one reply to native code or to Lua. excute first replaces null fields with empty ones,
 * then tries the callback, the global function and the handler id in that order, and stops at the
 * first one set.
 */
#include "game/NetRecvCallbackDelegate.h"

#include <cstring>

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"

using namespace kite;

NetRecvCallbackDelegate::~NetRecvCallbackDelegate()
{
    functionName.clear();
    callback = nullptr;
    unregisterScriptHandler();
}

void NetRecvCallbackDelegate::unregisterScriptHandler()
{
    // Zero means no handler, so a repeated call, such as the destructor's after an explicit one,
    // does nothing.
    if (!handler)
        return;
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->removeScriptHandler(handler);
    handler = 0;
}

void NetRecvCallbackDelegate::excute(const ProtocolUtils* body)
{
    if (!body)
        return;
    const char* tag = body->proTag ? body->proTag : "";
    const char* data = body->pData ? body->pData : "";
    // Null data forces the length to 0 whatever uLen says, so no receiver reads past the empty
    // string.
    const unsigned int length = body->pData ? body->uLen : 0;
    if (callback) {
        callback(tag, data, length, body->errCode);
        return;
    }
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return;
    if (!functionName.empty()) {
        LuaStack* stack = engine->getLuaStack();
        // The push order is the Lua argument order: tag, data, length, code. The 4 below must
        // match the number of pushes.
        stack->pushString(tag);
        stack->pushString(data, static_cast<int>(length));
        stack->pushInt(static_cast<int>(length));
        stack->pushInt(body->errCode);
        stack->executeGlobalFunction(functionName.c_str(), 4);
    } else if (handler) {
        // A handler gets one message instead of four arguments and must read the fields in the
        // order written here.
        TransMsg message;
        message.writeBSTR(tag);
        message.writeData(data, static_cast<int>(length));
        message.writeDWord(length);
        message.writeByte(body->errCode);
        engine->executeEvent(handler, "HTTP_NET_EVENT", &message, "TransMsg");
    }
}
