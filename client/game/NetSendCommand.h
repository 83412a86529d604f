#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "net_send" (a ProtocolUtils): raises the waiting indicator and has the HTTP manager post
// the body, up to its terminating zero, to the platform URL followed by the tag.
class NetSendCommand : public Mvc::Patterns::SimpleCommand
{
public:
    NetSendCommand() = default;

    void execute(const Mvc::Interfaces::INotification& notification) override;
};
