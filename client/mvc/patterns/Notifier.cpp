/*
 * Sends through the facade of the stored key, looked up anew at each send instead of being cached.
 */
#include "mvc/patterns/Notifier.h"

#include <stdexcept>

#include "mvc/patterns/Facade.h"

namespace Mvc::Patterns {

void Notifier::sendNotification(const std::string& notificationName, const void* body, const std::string& type)
{
    getFacade()->sendNotification(notificationName, body, type);
}

void Notifier::initializeNotifier(const std::string& key)
{
    _multitonKey = key;
}

Interfaces::IFacade* Notifier::getFacade() const
{
    if (_multitonKey.empty())
        throw std::runtime_error("Multiton key for this Notifier not yet initialized!");
    // Makes a plain facade if the key has none, so a send can create a core.
    return Facade::getInstance(_multitonKey);
}

} // namespace Mvc::Patterns
