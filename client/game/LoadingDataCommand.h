#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "load_data", which asks nothing of native code.
class LoadingDataCommand : public Mvc::Patterns::SimpleCommand
{
public:
    LoadingDataCommand() = default;
};
