/*
 * Bridges Lua scripts to the facade's network commands: outgoing messages leave as a notification,
 * and incoming ones are matched by tag to receivers kept by the receiving command. The
 * registering, finding and unregistering calls look that command up afresh, so they do nothing
 * useful until the facade and its command exist.
 */
#include "lua/HttpUtils.h"

#include <exception>

#include "app/AppFacade.h"
#include "app/CAppConsts.h"
#include "game/NetRecvCallbackDelegate.h"
#include "game/NetRecvCommand.h"
#include "net/ProtocolUtils.h"

namespace {

bool empty(const char* tag)
{
    return !tag || !*tag;
}

NetRecvCommand* receiveCommand()
{
    // Asking for the facade would make one: look only when it is there.
    if (!Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
        return nullptr;
    // Any standard exception on the way counts as no command, so callers have a single null case
    // to handle. A registered command of another class also ends as null, through the
    // dynamic_cast.
    try {
        AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        if (!facade->hasCommand(CAppConsts::NET_RECV))
            return nullptr;
        return dynamic_cast<NetRecvCommand*>(&facade->retrieveCommand(CAppConsts::NET_RECV));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Takes ownership of the receiver: the command has it once registration returns true, otherwise it
// is deleted here.
void offer(const char* tag, NetRecvCallbackDelegate* receiver)
{
    NetRecvCommand* command = receiveCommand();
    if (!command || !command->registerProtocolCallback(tag ? tag : "", receiver))
        delete receiver;
}

} // namespace

void HttpUtils::sendNetData(const char* tag, const char* body)
{
    if (empty(tag) || !Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
        return;
    // The message lives on this stack frame and is passed by address, so it is valid just until
    // sendNotification returns.
    ProtocolUtils message(tag, body, 0, 0);
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->sendNotification(CAppConsts::NET_SEND, &message, "");
}

void HttpUtils::registerNetRecvScriptCallback(const char* tag, const char* functionName)
{
    if (empty(tag))
        return;
    auto* receiver = new NetRecvCallbackDelegate();
    receiver->functionName = functionName ? functionName : "";
    offer(tag, receiver);
}

void HttpUtils::registerNetRecvScriptHandler(const char* tag, int handler)
{
    // An empty tag does not return early: the handler id already exists, and it is given back
    // through the receiver when offer deletes it.
    auto* receiver = new NetRecvCallbackDelegate();
    receiver->handler = handler;
    offer(tag, receiver);
}

bool HttpUtils::isRegistedProtocol(const char* tag)
{
    if (empty(tag))
        return false;
    NetRecvCommand* command = receiveCommand();
    return command && command->isExistProtocol(tag);
}

void HttpUtils::unregisterProtocolCallback(const char* tag)
{
    if (empty(tag))
        return;
    if (NetRecvCommand* command = receiveCommand())
        command->unregisterProtocolCallback(tag);
}
