#pragma once

#include "mvc/interfaces/ICommand.h"
#include "mvc/patterns/Notifier.h"

namespace Mvc::Patterns {

// The base of commands. One registered object serves every notification of its name, so a
// command may keep state between notifications.
class SimpleCommand : public Notifier, public virtual Interfaces::ICommand
{
public:
    SimpleCommand() = default;
    ~SimpleCommand() override = default;

    void execute(const Interfaces::INotification& notification) override { (void)notification; }
};

} // namespace Mvc::Patterns
