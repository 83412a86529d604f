/*
 * Keeps one command per notification name and runs it when the view reports that notification. The
 * first registration of a name puts an observer into the key's view, and that observer calls
 * executeCommand, which looks the command up afresh each time. Replacing a command therefore needs
 * no new observer. Removing a command takes out both the map entry and the observer.
 */
#include "mvc/core/Controller.h"

#include <stdexcept>

#include "mvc/InstanceMaps.h"
#include "mvc/ThrowException.h"
#include "mvc/UniqueLock.h"
#include "mvc/core/View.h"
#include "mvc/interfaces/ICommand.h"
#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/Observer.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::Core {

using namespace Interfaces;

namespace {
using Lock = UniqueLock<FastMutex>;
using CommandObserver = Patterns::Observer<void (IController::*)(const INotification&), IController>;
} // namespace

IController* Controller::getInstance(const std::string& key)
{
    IController* controller = mvc_controller_instance_map.find(key);
    // The constructor enters the new object in the instance map itself, so nothing is inserted
    // here.
    if (!controller)
        controller = new Controller(key);
    return controller;
}

void Controller::removeController(const std::string& key)
{
    mvc_controller_instance_map.remove(key);
}

Controller::Controller(const std::string& key) : _multitonKey(key)
{
    if (mvc_controller_instance_map.find(key))
        throw std::runtime_error("Controller instance for this Multiton key already constructed!");
    mvc_controller_instance_map.insert(key, this);
    // Called from a constructor, this runs Controller's own version even when a derived class
    // overrides it.
    initializeController();
}

Controller::~Controller()
{
    mvc_controller_instance_map.removeIfSame(_multitonKey, this);
    _commandMap.clear();
}

void Controller::initializeController()
{
    if (!_view)
        _view = View::getInstance(_multitonKey);
}

void Controller::registerCommand(const std::string& notificationName, ICommand* command)
{
    Lock lock(_mutex);
    // An entry with a null command counts as present too. Registering one name with a first and
    // then a second command leaves one observer and the second command.
    if (_commandMap.find(notificationName) == _commandMap.end()) {
        if (!_view)
            throwException<std::runtime_error>("Cannot register command [%s]. View is null.", notificationName.c_str());
        auto* observer = new CommandObserver(&IController::executeCommand, this);
        // View's destructor deletes only observers it can take out of this map, so the observer
        // has to be entered here.
        mvc_observer_instance_map.insert(observer);
        // The view takes its own lock inside this one, so view code must not call the controller
        // while holding that lock. notifyObservers releases it before it calls an observer.
        _view->registerObserver(notificationName, observer);
    }
    if (command)
        command->initializeNotifier(_multitonKey);
    _commandMap[notificationName] = command;
}

void Controller::executeCommand(const INotification& notification)
{
    ICommand* command = nullptr;
    {
        // The lock ends before the command runs, because a command may register or remove commands
        // and the mutex is not recursive.
        Lock lock(_mutex);
        auto it = _commandMap.find(notification.getName());
        if (it != _commandMap.end())
            command = it->second;
    }
    if (command)
        command->execute(notification);
}

const ICommand& Controller::retrieveCommand(const std::string& notificationName) const
{
    Lock lock(_mutex);
    auto it = _commandMap.find(notificationName);
    if (it == _commandMap.end() || !it->second)
        throwException<std::runtime_error>("Cannot find any command with notification name: [%s].",
                                           notificationName.c_str());
    return *it->second;
}

ICommand& Controller::retrieveCommand(const std::string& notificationName)
{
    // The const reference selects the const overload; without it this method would call itself
    // without end.
    const Controller& self = *this;
    return const_cast<ICommand&>(self.retrieveCommand(notificationName));
}

ICommand* Controller::removeCommand(const std::string& notificationName)
{
    ICommand* command = nullptr;
    {
        Lock lock(_mutex);
        auto it = _commandMap.find(notificationName);
        if (it == _commandMap.end())
            return nullptr;
        command = it->second;
        _commandMap.erase(it);
    }
    // The name's observer goes with its entry, also for an entry without a command: a later
    // registration makes a new one, and two would run the command twice.
    if (!_view) {
        if (command)
            throwException<std::runtime_error>("Cannot remove command with notification name: [%s]. View is null.",
                                               notificationName.c_str());
        return nullptr;
    }
    // The observer was made with an IController pointer. IController is a virtual base, so its
    // address can differ from that of the Controller, and the cast has to come before the one to
    // void.
    _view->removeObserver(notificationName, static_cast<const void*>(static_cast<IController*>(this)));
    return command;
}

bool Controller::hasCommand(const std::string& notificationName) const
{
    Lock lock(_mutex);
    auto it = _commandMap.find(notificationName);
    // A name registered with a null command gives false, in line with retrieveCommand, which
    // throws for it.
    return it != _commandMap.end() && it->second;
}

IAggregate<std::string>* Controller::listNotificationNames() const
{
    return new Patterns::StdContainerAggregate<std::map<std::string, ICommand*>>(_commandMap);
}

} // namespace Mvc::Core
