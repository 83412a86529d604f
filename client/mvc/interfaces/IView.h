#pragma once

#include <string>

#include "mvc/interfaces/IAggregate.h"

namespace Mvc::Interfaces {

class IMediator;
class INotification;
class IObserver;

// Mediators of one multiton key and the observers of each notification name.
//
// Ownership: the view owns the observers registered with it. It never owns mediators:
// removeMediator hands the mediator back and the caller deletes it; a mediator refused because
// its name is taken stays its caller's.
class IView
{
public:
    // Takes ownership of observer.
    virtual void registerObserver(const std::string& notificationName, IObserver* observer) = 0;
    // Deletes the first observer of the name whose context is notifyContext.
    virtual void removeObserver(const std::string& notificationName, const void* notifyContext) = 0;
    virtual void notifyObservers(const INotification& notification) = 0;
    virtual void registerMediator(IMediator* mediator) = 0;
    virtual const IMediator& retrieveMediator(const std::string& mediatorName) const = 0;
    virtual IMediator& retrieveMediator(const std::string& mediatorName) = 0;
    // The mediator, now the caller's, or null.
    virtual IMediator* removeMediator(const std::string& mediatorName) = 0;
    virtual bool hasMediator(const std::string& mediatorName) const = 0;
    // Sorted names over the live registry; the caller deletes it.
    virtual IAggregate<std::string>* listMediatorNames() const = 0;
    virtual ~IView() = default;

protected:
    virtual void initializeView() = 0;
};

} // namespace Mvc::Interfaces
