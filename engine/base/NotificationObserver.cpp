#include "base/NotificationObserver.h"

#include <new>

namespace kite {

NotificationObserver* NotificationObserver::create(const std::string& name, int handler)
{
    auto* observer = new (std::nothrow) NotificationObserver(name, handler);
    if (observer)
        observer->autorelease();
    return observer;
}

} // namespace kite
