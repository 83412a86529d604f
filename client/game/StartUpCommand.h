#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "start_up". Its work (search paths, the game's Lua libraries, the server table, the HTTP manager) is not
// built yet: the command is registered and does nothing.
class StartUpCommand : public Mvc::Patterns::SimpleCommand
{
public:
    StartUpCommand() = default;
};
