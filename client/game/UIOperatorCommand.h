#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "ui_operator" (a uiOperatorParam): opens (registering its mediator), closes (removing
// and deleting its mediator), shows, hides, enables or disables the panel a mediator holds, then
// tells the script function "gFn_on_operate_panel" the operation and the mediator's name. A
// mediator that has already been deleted (a second close) is left alone. An open the panel's
// parent refuses (base/Refusal.h) registers nothing and tells nobody; the mediator, unless
// registered already, is deleted.
class UIOperatorCommand : public Mvc::Patterns::SimpleCommand
{
public:
    UIOperatorCommand() = default;

    void execute(const Mvc::Interfaces::INotification& notification) override;
};
