/*
 * Lets callers attach Lua receivers to an opcode and send by it, all through the shared
 * GameSession. Both register calls reuse the opcode's record if there is one, so a function and a
 * handler can stand on it side by side.
 */
#include "net/NetUtils.h"

#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"

namespace {

NetCallbackDelegate* findOrMake(unsigned short opcode)
{
    GameSession* session = GameSession::getInstance();
    NetCallbackDelegate* record = session->findRegisterProtocolCallback(opcode);
    if (!record) {
        record = new NetCallbackDelegate(opcode);
        session->registerProtocolCallback(opcode, record);
    }
    return record;
}

} // namespace

void NetUtils::registerNetRecvScriptCallback(unsigned short opcode, const char* name)
{
    if (opcode == 0)
        return;
    // A null name is stored as empty, which excute skips, so this detaches the function.
    findOrMake(opcode)->setLuaFunction(name ? name : "");
}

void NetUtils::registerNetRecvScriptHandler(unsigned short opcode, int handler)
{
    if (opcode == 0)
        return;
    NetCallbackDelegate* record = findOrMake(opcode);
    // Has to come first: setLuaHandler only overwrites the id, and the earlier handler would stay
    // in the engine.
    record->unregisterScriptHandler();
    record->setLuaHandler(handler);
}

void NetUtils::unregisterProtocolCallback(unsigned short opcode)
{
    if (opcode == 0)
        return;
    GameSession::getInstance()->unregisterProtocolCallback(opcode);
}

void NetUtils::sendMessage(unsigned short opcode, const TransMsg& message)
{
    if (opcode == 0)
        return;
    GameSession::getInstance()->sendData(opcode, 0, message);
}
