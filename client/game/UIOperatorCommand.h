#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "ui_operator". Panel operations are not built yet: the command is registered and does nothing.
class UIOperatorCommand : public Mvc::Patterns::SimpleCommand
{
public:
    UIOperatorCommand() = default;
};
