#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "net_recv". Routing replies to their receivers is not built yet: the command is registered and does nothing.
class NetRecvCommand : public Mvc::Patterns::SimpleCommand
{
public:
    NetRecvCommand() = default;
};
