#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "shut_down": destroys the HTTP manager and the game session; later use makes new,
// unconfigured ones.
class ShutdownCommand : public Mvc::Patterns::SimpleCommand
{
public:
    ShutdownCommand() = default;

    void execute(const Mvc::Interfaces::INotification& notification) override;
};
