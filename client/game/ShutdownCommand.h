#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "shut_down". Tearing down the HTTP manager and the game session is not built yet: the command is registered
// and does nothing.
class ShutdownCommand : public Mvc::Patterns::SimpleCommand
{
public:
    ShutdownCommand() = default;
};
