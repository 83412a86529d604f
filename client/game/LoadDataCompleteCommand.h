#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "load_data_complete": takes the loading view (a loadDataCompleteParam) out of its
// scene's UI layer, with cleanup.
class LoadDataCompleteCommand : public Mvc::Patterns::SimpleCommand
{
public:
    LoadDataCompleteCommand() = default;

    void execute(const Mvc::Interfaces::INotification& notification) override;
};
