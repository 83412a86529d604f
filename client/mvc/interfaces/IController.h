#pragma once

#include <string>

#include "mvc/interfaces/IAggregate.h"

namespace Mvc::Interfaces {

class ICommand;
class INotification;

// Commands of one multiton key by notification name.
//
// Ownership: the controller never owns commands. removeCommand hands the command back and the
// caller deletes it; a command replaced by a later registration under its name stays its
// creator's.
class IController
{
public:
    virtual void registerCommand(const std::string& notificationName, ICommand* command) = 0;
    virtual void executeCommand(const INotification& notification) = 0;
    virtual const ICommand& retrieveCommand(const std::string& notificationName) const = 0;
    virtual ICommand& retrieveCommand(const std::string& notificationName) = 0;
    // The command, now the caller's, or null.
    virtual ICommand* removeCommand(const std::string& notificationName) = 0;
    virtual bool hasCommand(const std::string& notificationName) const = 0;
    // Sorted names over the live registry; the caller deletes it.
    virtual IAggregate<std::string>* listNotificationNames() const = 0;
    virtual ~IController() = default;

protected:
    virtual void initializeController() = 0;
};

} // namespace Mvc::Interfaces
