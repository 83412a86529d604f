/*
 * An action run with the notification that triggers it, able to send notifications itself.
 */
#pragma once

#include "mvc/interfaces/INotifier.h"

namespace Mvc::Interfaces {

class INotification;

class ICommand : public virtual INotifier
{
public:
    ~ICommand() override = default;
    virtual void execute(const INotification& notification) = 0;
};

} // namespace Mvc::Interfaces
