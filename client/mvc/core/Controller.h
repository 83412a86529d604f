#pragma once

#include <map>
#include <string>

#include "mvc/FastMutex.h"
#include "mvc/interfaces/IController.h"

namespace Mvc::Interfaces {
class IView;
} // namespace Mvc::Interfaces

namespace Mvc::Core {

// The controller of one multiton key: one command object per notification name, run through a
// single observer per name in the key's view. See IController for ownership.
class Controller : public virtual Interfaces::IController
{
public:
    // The key's controller, made when the key has none.
    static Interfaces::IController* getInstance(const std::string& key);
    // Unlinks the key's controller from the controller map; deletes nothing.
    static void removeController(const std::string& key);

    // Throws when key already has a controller.
    explicit Controller(const std::string& key);
    // Deletes no command; the observers go with the view.
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // A command registered before under the name is replaced, not deleted.
    void registerCommand(const std::string& notificationName, Interfaces::ICommand* command) override;
    void executeCommand(const Interfaces::INotification& notification) override;
    const Interfaces::ICommand& retrieveCommand(const std::string& notificationName) const override;
    Interfaces::ICommand& retrieveCommand(const std::string& notificationName) override;
    Interfaces::ICommand* removeCommand(const std::string& notificationName) override;
    bool hasCommand(const std::string& notificationName) const override;
    Interfaces::IAggregate<std::string>* listNotificationNames() const override;

protected:
    void initializeController() override;

    std::string _multitonKey;
    Interfaces::IView* _view = nullptr;
    std::map<std::string, Interfaces::ICommand*> _commandMap;
    mutable FastMutex _mutex;
};

} // namespace Mvc::Core
