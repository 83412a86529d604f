#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "net_send". Posting through the HTTP manager is not built yet: the command is registered and does nothing.
class NetSendCommand : public Mvc::Patterns::SimpleCommand
{
public:
    NetSendCommand() = default;
};
