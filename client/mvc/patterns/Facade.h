#pragma once

#include <string>

#include "mvc/interfaces/IFacade.h"
#include "mvc/patterns/Notifier.h"

namespace Mvc::Interfaces {
class IController;
class IModel;
class IView;
} // namespace Mvc::Interfaces

namespace Mvc::Patterns {

// One facade per multiton key. It owns that key's model, controller and view and deletes them
// with itself. It owns no command, proxy or mediator: whoever registers one keeps it, and takes
// it back from the matching remove operation to delete it.
class Facade : public Notifier, public virtual Interfaces::IFacade
{
public:
    // The facade of key; a plain Facade is made when the key has none.
    static Interfaces::IFacade* getInstance(const std::string& key);
    static bool hasCore(const std::string& key);
    // Unlinks the key's model, controller, view and facade from their maps; deletes nothing. The
    // core of a facade kept until exit is refused, with the reason, and stays as it was.
    static void removeCore(const std::string& key);
    // Delivers to every facade, in key order.
    static void broadcastNotification(const Interfaces::INotification& notification);
    static void broadcastNotification(const std::string& notificationName, const void* body = nullptr,
                                      const std::string& type = "");

    // Throws when key already has a facade.
    explicit Facade(const std::string& key);
    ~Facade() override;
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    void sendNotification(const std::string& notificationName, const void* body = nullptr,
                          const std::string& type = "") override;

    void initializeFacade() override;
    void initializeController() override;
    void initializeModel() override;
    void initializeView() override;

    void registerCommand(const std::string& notificationName, Interfaces::ICommand* command) override;
    Interfaces::ICommand* removeCommand(const std::string& notificationName) override;
    const Interfaces::ICommand& retrieveCommand(const std::string& notificationName) const override;
    Interfaces::ICommand& retrieveCommand(const std::string& notificationName) override;
    bool hasCommand(const std::string& notificationName) const override;

    void registerProxy(Interfaces::IProxy* proxy) override;
    const Interfaces::IProxy& retrieveProxy(const std::string& proxyName) const override;
    Interfaces::IProxy& retrieveProxy(const std::string& proxyName) override;
    Interfaces::IProxy* removeProxy(const std::string& proxyName) override;
    bool hasProxy(const std::string& proxyName) const override;

    void registerMediator(Interfaces::IMediator* mediator) override;
    const Interfaces::IMediator& retrieveMediator(const std::string& mediatorName) const override;
    Interfaces::IMediator& retrieveMediator(const std::string& mediatorName) override;
    Interfaces::IMediator* removeMediator(const std::string& mediatorName) override;
    bool hasMediator(const std::string& mediatorName) const override;

    void notifyObservers(const Interfaces::INotification& notification) override;

protected:
    // For a facade that native code reaches for the whole run: removeCore then refuses its key.
    void keepUntilExit() { _keptUntilExit = true; }

    Interfaces::IController* _controller = nullptr;
    Interfaces::IModel* _model = nullptr;
    Interfaces::IView* _view = nullptr;

private:
    bool _keptUntilExit = false;
};

} // namespace Mvc::Patterns
