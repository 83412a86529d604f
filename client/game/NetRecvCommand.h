#pragma once

#include <map>
#include <string>

#include "mvc/patterns/SimpleCommand.h"

class NetRecvCallbackDelegate;

// Runs on "net_recv" (a ProtocolUtils): lowers the waiting indicator and hands the reply to the
// receiver of its tag. Owns its receivers; the error tag, the connection-event tag and the nine
// broadcast tags have built-in ones that reach the current scene.
class NetRecvCommand : public Mvc::Patterns::SimpleCommand
{
public:
    NetRecvCommand();
    ~NetRecvCommand() override;

    void execute(const Mvc::Interfaces::INotification& notification) override;

    // False, storing nothing, when the tag has a receiver (the caller keeps the new one); true
    // when stored, the command owning it from then on.
    bool registerProtocolCallback(const std::string& tag, NetRecvCallbackDelegate* receiver);
    // Deletes the tag's receiver if there is one; true in both cases.
    bool unregisterProtocolCallback(const std::string& tag);
    bool isExistProtocol(const std::string& tag) const;

    static constexpr const char* NET_ERROR = "NET_ERROR";
    static constexpr const char* NET_EVENT_TAG = "net_event";

private:
    void onError(const char* tag, const char* data, unsigned int length, unsigned char code);
    void onNetEvent(const char* tag, const char* data, unsigned int length, unsigned char code);
    void onBroadcast(const char* tag, const char* data, unsigned int length, unsigned char code);

    std::map<std::string, NetRecvCallbackDelegate*> _receivers;
};
