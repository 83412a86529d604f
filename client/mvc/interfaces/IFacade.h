#pragma once

#include <string>

#include "mvc/interfaces/INotifier.h"

namespace Mvc::Interfaces {

class ICommand;
class IMediator;
class INotification;
class IProxy;

// The entry point of one multiton key. It owns the key's model, controller and view, and no
// command, proxy or mediator: the remove operations hand those back, and the caller deletes them.
class IFacade : public virtual INotifier
{
public:
    ~IFacade() override = default;

    virtual void initializeFacade() = 0;
    virtual void initializeController() = 0;
    virtual void initializeModel() = 0;
    virtual void initializeView() = 0;

    virtual void registerCommand(const std::string& notificationName, ICommand* command) = 0;
    virtual ICommand* removeCommand(const std::string& notificationName) = 0;
    virtual const ICommand& retrieveCommand(const std::string& notificationName) const = 0;
    virtual ICommand& retrieveCommand(const std::string& notificationName) = 0;
    virtual bool hasCommand(const std::string& notificationName) const = 0;

    virtual void registerProxy(IProxy* proxy) = 0;
    virtual const IProxy& retrieveProxy(const std::string& proxyName) const = 0;
    virtual IProxy& retrieveProxy(const std::string& proxyName) = 0;
    virtual IProxy* removeProxy(const std::string& proxyName) = 0;
    virtual bool hasProxy(const std::string& proxyName) const = 0;

    virtual void registerMediator(IMediator* mediator) = 0;
    virtual const IMediator& retrieveMediator(const std::string& mediatorName) const = 0;
    virtual IMediator& retrieveMediator(const std::string& mediatorName) = 0;
    virtual IMediator* removeMediator(const std::string& mediatorName) = 0;
    virtual bool hasMediator(const std::string& mediatorName) const = 0;

    virtual void notifyObservers(const INotification& notification) = 0;
};

} // namespace Mvc::Interfaces
