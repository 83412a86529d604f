/*
 * Finds a notification's handler by walking the observer list from the front, and gives up the
 * list's reference on destruction.
 */
#include "base/KtNotificationCenter.h"

#include "base/KtArrayObject.h"
#include "base/NotificationObserver.h"

namespace kite {

__NotificationCenter::~__NotificationCenter()
{
    if (_observers)
        _observers->release();
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name) const
{
    if (name.empty() || !_observers)
        return 0;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        Ref* slot = _observers->getObjectAtIndex(i);
        if (!slot)
            break;
        auto* observer = dynamic_cast<NotificationObserver*>(slot);
        // An entry of another type is passed over, whereas a null slot ends the search.
        if (observer && observer->getName() == name)
            return observer->getHandler();
    }
    return 0;
}

} // namespace kite
