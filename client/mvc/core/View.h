#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "mvc/FastMutex.h"
#include "mvc/interfaces/IView.h"

namespace Mvc::Core {

// The view of one multiton key: mediators by name, observers by notification name, and the
// delivery of notifications to those observers. See IView for ownership.
class View : public virtual Interfaces::IView
{
public:
    // The key's view, made when the key has none.
    static Interfaces::IView* getInstance(const std::string& key);
    // Unlinks the key's view from the view map; deletes nothing.
    static void removeView(const std::string& key);

    // Throws when key already has a view.
    explicit View(const std::string& key);
    // Deletes the observers; registered mediators stay their owners'.
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    void registerObserver(const std::string& notificationName, Interfaces::IObserver* observer) override;
    void removeObserver(const std::string& notificationName, const void* notifyContext) override;
    // Observers of the name run in registration order. Handlers may register and remove
    // observers, mediators and commands, and send notifications: an observer removed during the
    // delivery is not called afterwards, and one registered during it waits for the next send.
    void notifyObservers(const Interfaces::INotification& notification) override;
    // A mediator whose name is taken is ignored (no key, no observers, no onRegister).
    void registerMediator(Interfaces::IMediator* mediator) override;
    const Interfaces::IMediator& retrieveMediator(const std::string& mediatorName) const override;
    Interfaces::IMediator& retrieveMediator(const std::string& mediatorName) override;
    Interfaces::IMediator* removeMediator(const std::string& mediatorName) override;
    bool hasMediator(const std::string& mediatorName) const override;
    Interfaces::IAggregate<std::string>* listMediatorNames() const override;

protected:
    void initializeView() override {}

    // An observer with the serial of its registration: a later observer at a freed one's address
    // is told apart by its serial.
    struct Registration
    {
        Interfaces::IObserver* observer;
        std::uint64_t serial;
    };

    bool isRegistered(const std::string& notificationName, const Registration& registration) const;

    std::string _multitonKey;
    std::map<std::string, Interfaces::IMediator*> _mediatorMap;
    std::multimap<std::string, Registration> _observerMap;
    std::uint64_t _nextSerial = 1;
    // Counts registrations and removals of observers.
    std::uint64_t _changes = 0;
    mutable FastMutex _mutex;
};

} // namespace Mvc::Core
