/*
 * Delivers notifications to the observers registered under their name and keeps the mediators of
 * one multiton key. Registering a mediator creates one observer for each of its interests, and
 * removing it takes those observers out again. Observers are called without the lock, from a copy
 * of the list, so they may change the registrations while a notification is under way. _changes
 * and the serial numbers let notifyObservers notice such changes. The view deletes observers but
 * not mediators.
 */
#include "mvc/core/View.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "mvc/InstanceMaps.h"
#include "mvc/ThrowException.h"
#include "mvc/UniqueLock.h"
#include "mvc/interfaces/IMediator.h"
#include "mvc/interfaces/INotification.h"
#include "mvc/interfaces/IObserver.h"
#include "mvc/patterns/Observer.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::Core {

using namespace Interfaces;

namespace {

using Lock = UniqueLock<FastMutex>;
using MediatorObserver = Patterns::Observer<void (IMediator::*)(const INotification&), IMediator>;

// Calls fn with each name of a mediator's interests; the list and its iterator are deleted also
// when fn throws.
template <class Fn> void forEachInterest(const IMediator& mediator, Fn fn)
{
    std::unique_ptr<IAggregate<std::string>> interests(mediator.listNotificationInterests());
    if (!interests)
        return;
    std::unique_ptr<IIterator<std::string>> iterator(interests->getIterator());
    // moveNext comes before the first getCurrent, so an empty list makes no call to fn.
    while (iterator->moveNext())
        fn(iterator->getCurrent());
}

} // namespace

IView* View::getInstance(const std::string& key)
{
    IView* view = mvc_view_instance_map.find(key);
    if (!view)
        view = new View(key);
    return view;
}

void View::removeView(const std::string& key)
{
    mvc_view_instance_map.remove(key);
}

View::View(const std::string& key) : _multitonKey(key)
{
    if (mvc_view_instance_map.find(key))
        throw std::runtime_error("View instance for this Multiton key already constructed!");
    mvc_view_instance_map.insert(key, this);
    initializeView();
}

View::~View()
{
    mvc_view_instance_map.removeIfSame(_multitonKey, this);
    for (auto& entry : _observerMap) {
        // remove searches by address and gives null when the observer map no longer has the entry,
        // for example once that map has been detached at exit. The observer is then not deleted
        // here.
        if (mvc_observer_instance_map.remove(entry.second.observer))
            delete entry.second.observer;
    }
    _observerMap.clear();
    _mediatorMap.clear();
}

void View::registerObserver(const std::string& notificationName, IObserver* observer)
{
    if (!observer)
        return;
    Lock lock(_mutex);
    // The serial tells this registration from a later one whose observer was allocated at the same
    // address after a delete.
    _observerMap.emplace(notificationName, Registration{observer, _nextSerial++});
    ++_changes;
}

void View::removeObserver(const std::string& notificationName, const void* notifyContext)
{
    IObserver* removed = nullptr;
    {
        Lock lock(_mutex);
        auto range = _observerMap.equal_range(notificationName);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.observer->compareNotifyContext(notifyContext)) {
                removed = it->second.observer;
                _observerMap.erase(it);
                ++_changes;
                // One call removes at most one observer, and the loop has to stop because erase
                // has invalidated the iterator.
                break;
            }
        }
    }
    if (removed) {
        // The entry goes before the object does; if it stayed, the observer map would delete the
        // same observer again at exit.
        mvc_observer_instance_map.remove(removed);
        delete removed;
    }
}

bool View::isRegistered(const std::string& notificationName, const Registration& registration) const
{
    // The caller must hold _mutex. Taking it here would deadlock, since notifyObservers already
    // has it.
    auto range = _observerMap.equal_range(notificationName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.observer == registration.observer && it->second.serial == registration.serial)
            return true;
    }
    return false;
}

void View::notifyObservers(const INotification& notification)
{
    const std::string& name = notification.getName();
    std::vector<Registration> observers;
    std::uint64_t seen = 0;
    {
        Lock lock(_mutex);
        auto range = _observerMap.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            observers.push_back(it->second);
        seen = _changes;
    }
    for (const Registration& registration : observers) {
        {
            // Unchanged since the copy: every copied observer is still registered.
            Lock lock(_mutex);
            // Say three observers were copied at _changes 7 and the first one removes the second.
            // _changes is now 8, so the second is searched for, not found and skipped, while the
            // third is found and called. Observers added meanwhile are not in the copy and miss
            // this notification.
            if (_changes != seen && !isRegistered(name, registration))
                continue;
        }
        registration.observer->notifyObserver(notification);
    }
}

void View::registerMediator(IMediator* mediator)
{
    if (!mediator)
        return;
    {
        Lock lock(_mutex);
        // getMediatorName and initializeNotifier run under the lock here, so neither may call back
        // into this view.
        const std::string& name = mediator->getMediatorName();
        if (_mediatorMap.count(name))
            return;
        mediator->initializeNotifier(_multitonKey);
        _mediatorMap.emplace(name, mediator);
    }
    forEachInterest(*mediator, [this, mediator](const std::string& interest) {
        // The mediator pointer given here is the context that removeMediator later passes to find
        // this observer.
        auto* observer = new MediatorObserver(&IMediator::handleNotification, mediator);
        mvc_observer_instance_map.insert(observer);
        registerObserver(interest, observer);
    });
    // This comes last so that the observers are in place and a notification sent from onRegister
    // can already reach the mediator.
    mediator->onRegister();
}

const IMediator& View::retrieveMediator(const std::string& mediatorName) const
{
    Lock lock(_mutex);
    auto it = _mediatorMap.find(mediatorName);
    if (it == _mediatorMap.end())
        throwException<std::runtime_error>("Cannot find any mediator with name: [%s].", mediatorName.c_str());
    return *it->second;
}

IMediator& View::retrieveMediator(const std::string& mediatorName)
{
    // As a const reference this selects the const overload, which does the search and throws for
    // an unknown name.
    const View& self = *this;
    return const_cast<IMediator&>(self.retrieveMediator(mediatorName));
}

IMediator* View::removeMediator(const std::string& mediatorName)
{
    IMediator* mediator = nullptr;
    {
        Lock lock(_mutex);
        auto it = _mediatorMap.find(mediatorName);
        if (it == _mediatorMap.end())
            return nullptr;
        mediator = it->second;
        _mediatorMap.erase(it);
    }
    // The interests are asked for again, so the list must still hold the names it had at
    // registration. If it was A and B then and is only A now, the observer for B stays in the
    // view.
    forEachInterest(*mediator, [this, mediator](const std::string& interest) {
        removeObserver(interest, static_cast<const void*>(mediator));
    });
    // The lock is free and the entry erased by now, so onRemove may call the view, even to
    // register under the same name.
    mediator->onRemove();
    return mediator;
}

bool View::hasMediator(const std::string& mediatorName) const
{
    Lock lock(_mutex);
    return _mediatorMap.count(mediatorName) != 0;
}

IAggregate<std::string>* View::listMediatorNames() const
{
    return new Patterns::StdContainerAggregate<std::map<std::string, IMediator*>>(_mediatorMap);
}

} // namespace Mvc::Core
