/*
 * Gives a multiton key one entry object that forwards command calls to the key's controller, proxy
 * calls to its model, and mediator calls and notifications to its view. Constructing a facade
 * enters it in the shared instance map and then fetches the three cores for its key; destroying it
 * deletes them and takes its own entry out. Sending wraps name, body and type in a notification on
 * the stack and hands it to the view, while a broadcast walks the map and does the same for each
 * facade found there. The forwarding calls throw when their core is null, except notifyObservers,
 * which then does nothing.
 */
#include "mvc/patterns/Facade.h"

#include <stdexcept>

#include "base/Refusal.h"
#include "mvc/InstanceMaps.h"
#include "mvc/ThrowException.h"
#include "mvc/core/Controller.h"
#include "mvc/core/Model.h"
#include "mvc/core/View.h"
#include "mvc/interfaces/IMediator.h"
#include "mvc/interfaces/IProxy.h"
#include "mvc/patterns/Notification.h"

namespace Mvc::Patterns {

using namespace Interfaces;

namespace {
using Error = std::runtime_error;
} // namespace

IFacade* Facade::getInstance(const std::string& key)
{
    IFacade* facade = mvc_facade_instance_map.find(key);
    // The new facade is not stored here, because its constructor enters it in the map; the next
    // call with this key finds it there.
    if (!facade)
        facade = new Facade(key);
    return facade;
}

bool Facade::hasCore(const std::string& key)
{
    // Only looks the key up, so asking never creates a facade the way getInstance does.
    return mvc_facade_instance_map.find(key) != nullptr;
}

void Facade::removeCore(const std::string& key)
{
    // An unknown key ends the call with nothing unlinked. A facade that is not derived from Facade
    // fails the cast below and so counts as not kept.
    IFacade* facade = mvc_facade_instance_map.find(key);
    if (!facade)
        return;
    // Unlinked, the key would get a plain facade at its next send, and the native callers that
    // need the kept one would fail on it.
    if (auto* kept = dynamic_cast<Facade*>(facade); kept && kept->_keptUntilExit) {
        kite::refuseCall("Facade::removeCore",
                         "the core \"" + key + "\" is the application's own and lives until the process ends");
        return;
    }
    // The objects outlive their entries: a holder of the facade pointer can still use it, and
    // deleting it deletes the three cores too.
    Core::Model::removeModel(key);
    Core::Controller::removeController(key);
    Core::View::removeView(key);
    mvc_facade_instance_map.remove(key);
}

void Facade::broadcastNotification(const INotification& notification)
{
    mvc_facade_instance_map.forEachValue([&notification](IFacade* facade) { facade->notifyObservers(notification); });
}

void Facade::broadcastNotification(const std::string& notificationName, const void* body, const std::string& type)
{
    // One notification on the stack serves all the facades, so handlers must not keep a pointer to
    // it after they return.
    Notification notification(notificationName, body, type);
    broadcastNotification(notification);
}

Facade::Facade(const std::string& key)
{
    // Checked before the insert, so a second facade for a key throws and leaves the first one's
    // entry as it was.
    if (mvc_facade_instance_map.find(key))
        throw Error("Facade instance for this Multiton key already constructed!");
    mvc_facade_instance_map.insert(key, this);
    // The key must be set before the cores are fetched, since each initialize step looks its core
    // up by _multitonKey.
    initializeNotifier(key);
    // Called from the constructor, this runs Facade's own versions of the initialize methods;
    // overrides in a derived class are not reached yet.
    initializeFacade();
}

Facade::~Facade()
{
    // Each pointer is nulled once its core is gone, so a notification sent while the model or
    // controller is being destroyed finds no view and is dropped.
    delete _view;
    _view = nullptr;
    delete _model;
    _model = nullptr;
    delete _controller;
    _controller = nullptr;
    // Removes the entry only if it is still this facade. After removeCore("a") and
    // getInstance("a"), deleting the old facade leaves the new one's entry in place.
    mvc_facade_instance_map.removeIfSame(_multitonKey, this);
}

// Ends the chain that starts in Notifier::sendNotification. Without this override a facade would
// look itself up by its key and call itself again without end.
void Facade::sendNotification(const std::string& notificationName, const void* body, const std::string& type)
{
    Notification notification(notificationName, body, type);
    notifyObservers(notification);
}

// The view comes last, so a notification sent through this facade while the model or controller is
// being fetched reaches no observer.
void Facade::initializeFacade()
{
    initializeModel();
    initializeController();
    initializeView();
}

void Facade::initializeController()
{
    // A controller already set is kept, so a repeated call neither replaces nor leaks it. The one
    // fetched here is deleted by the destructor; the model and view follow the same pattern.
    if (!_controller)
        _controller = Core::Controller::getInstance(_multitonKey);
}

void Facade::initializeModel()
{
    if (!_model)
        _model = Core::Model::getInstance(_multitonKey);
}

void Facade::initializeView()
{
    if (!_view)
        _view = Core::View::getInstance(_multitonKey);
}

void Facade::registerCommand(const std::string& notificationName, ICommand* command)
{
    if (!_controller)
        throwException<Error>("Cannot register command [%s]. Controller is null.", notificationName.c_str());
    _controller->registerCommand(notificationName, command);
}

ICommand* Facade::removeCommand(const std::string& notificationName)
{
    if (!_controller)
        throwException<Error>("Cannot remove command [%s]. Controller is null.", notificationName.c_str());
    return _controller->removeCommand(notificationName);
}

const ICommand& Facade::retrieveCommand(const std::string& notificationName) const
{
    if (!_controller)
        throwException<Error>("Cannot retrieve command [%s]. Controller is null.", notificationName.c_str());
    // In a const method the pointer is const but what it points to is not, so the cast is needed
    // to choose the const overload. The proxy and mediator lookups do likewise.
    return static_cast<const IController*>(_controller)->retrieveCommand(notificationName);
}

ICommand& Facade::retrieveCommand(const std::string& notificationName)
{
    if (!_controller)
        throwException<Error>("Cannot retrieve command [%s]. Controller is null.", notificationName.c_str());
    return _controller->retrieveCommand(notificationName);
}

bool Facade::hasCommand(const std::string& notificationName) const
{
    if (!_controller)
        throwException<Error>("Cannot find command [%s]. Controller is null.", notificationName.c_str());
    return _controller->hasCommand(notificationName);
}

void Facade::registerProxy(IProxy* proxy)
{
    // The null test on proxy only protects the message; with a model present, a null proxy is
    // passed on unchanged.
    if (!_model)
        throwException<Error>("Cannot register proxy [%s]. Model is null.",
                              proxy ? proxy->getProxyName().c_str() : "NULL");
    _model->registerProxy(proxy);
}

const IProxy& Facade::retrieveProxy(const std::string& proxyName) const
{
    if (!_model)
        throwException<Error>("Cannot retrieve proxy [%s]. Model is null.", proxyName.c_str());
    return static_cast<const IModel*>(_model)->retrieveProxy(proxyName);
}

IProxy& Facade::retrieveProxy(const std::string& proxyName)
{
    if (!_model)
        throwException<Error>("Cannot retrieve proxy [%s]. Model is null.", proxyName.c_str());
    return _model->retrieveProxy(proxyName);
}

IProxy* Facade::removeProxy(const std::string& proxyName)
{
    if (!_model)
        throwException<Error>("Cannot remove proxy [%s]. Model is null.", proxyName.c_str());
    return _model->removeProxy(proxyName);
}

bool Facade::hasProxy(const std::string& proxyName) const
{
    if (!_model)
        throwException<Error>("Cannot find proxy [%s]. Model is null.", proxyName.c_str());
    return _model->hasProxy(proxyName);
}

void Facade::registerMediator(IMediator* mediator)
{
    if (!_view)
        throwException<Error>("Cannot register mediator [%s]. View is null.",
                              mediator ? mediator->getMediatorName().c_str() : "NULL");
    _view->registerMediator(mediator);
}

const IMediator& Facade::retrieveMediator(const std::string& mediatorName) const
{
    if (!_view)
        throwException<Error>("Cannot retrieve mediator [%s]. View is null.", mediatorName.c_str());
    return static_cast<const IView*>(_view)->retrieveMediator(mediatorName);
}

IMediator& Facade::retrieveMediator(const std::string& mediatorName)
{
    if (!_view)
        throwException<Error>("Cannot retrieve mediator [%s]. View is null.", mediatorName.c_str());
    return _view->retrieveMediator(mediatorName);
}

IMediator* Facade::removeMediator(const std::string& mediatorName)
{
    if (!_view)
        throwException<Error>("Cannot remove mediator [%s]. View is null.", mediatorName.c_str());
    return _view->removeMediator(mediatorName);
}

bool Facade::hasMediator(const std::string& mediatorName) const
{
    if (!_view)
        throwException<Error>("Cannot find mediator [%s]. View is null.", mediatorName.c_str());
    return _view->hasMediator(mediatorName);
}

void Facade::notifyObservers(const INotification& notification)
{
    // A missing view is no error here, unlike in the forwarding calls above, so sending stays
    // harmless during construction and destruction.
    if (_view)
        _view->notifyObservers(notification);
}

} // namespace Mvc::Patterns
