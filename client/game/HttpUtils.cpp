/*
 * Gives scripts static functions over the facade's network commands. Outgoing messages leave as
 * "net_send"; the registration functions find the NetRecvCommand through recvCommand on each call
 * and change its receiver table, so no state is kept here. Registrations made before that command
 * exists are dropped, not stored for later.
 */
#include "game/HttpUtils.h"

#include <exception>

#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/NetRecvCallbackDelegate.h"
#include "game/NetRecvCommand.h"
#include "net/ProtocolUtils.h"

namespace {

bool hasText(const char* tag)
{
    return tag && *tag;
}

// Takes over the receiver in both outcomes: the command owns it once stored, otherwise it is
// deleted here, so callers must not touch it afterwards.
void offer(NetRecvCommand* command, const char* tag, NetRecvCallbackDelegate* receiver)
{
    // Refused for a tag that has a receiver: the new one goes, with its handler id.
    if (!command->registerProtocolCallback(tag, receiver))
        delete receiver;
}

} // namespace

NetRecvCommand* HttpUtils::recvCommand()
{
    try {
        AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        if (!facade->hasCommand(CAppConsts::NET_RECV))
            return nullptr;
        // The pointer form of the cast gives null for a command of another class, where a
        // reference cast would throw.
        return dynamic_cast<NetRecvCommand*>(&facade->retrieveCommand(CAppConsts::NET_RECV));
    } catch (const std::exception&) {
        // A facade still being set up, or of another class, has no command for scripts either.
        return nullptr;
    }
}

void HttpUtils::sendNetData(const char* tag, const char* body)
{
    if (!hasText(tag))
        return;
    ProtocolUtils message(tag, body, 0, 0);
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->sendNotification(CAppConsts::NET_SEND, &message, "");
}

bool HttpUtils::isRegistedProtocol(const char* tag)
{
    if (!hasText(tag))
        return false;
    NetRecvCommand* command = recvCommand();
    return command && command->isExistProtocol(tag);
}

void HttpUtils::registerNetRecvScriptCallback(const char* tag, const char* name)
{
    if (!hasText(tag))
        return;
    NetRecvCommand* command = recvCommand();
    if (!command)
        return;
    // Made only after the command was found, so the early returns have nothing to free.
    auto* receiver = new NetRecvCallbackDelegate();
    receiver->functionName = name ? name : "";
    offer(command, tag, receiver);
}

void HttpUtils::registerNetRecvScriptHandler(const char* tag, int handler)
{
    // An empty tag passes because NetRecvCommand looks up a reply with a null tag under "", which
    // makes a handler registered for "" its receiver.
    if (!tag)
        return;
    NetRecvCommand* command = recvCommand();
    if (!command)
        return;
    auto* receiver = new NetRecvCallbackDelegate();
    receiver->handler = handler;
    offer(command, tag, receiver);
}

void HttpUtils::unregisterProtocolCallback(const char* tag)
{
    if (!hasText(tag))
        return;
    if (NetRecvCommand* command = recvCommand())
        command->unregisterProtocolCallback(tag);
}
