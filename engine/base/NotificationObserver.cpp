/*
 * Allocates an observer and hands it to the autorelease pool, or returns null when memory runs
 * out.
 */
#include "base/NotificationObserver.h"

#include <new>

namespace kite {

NotificationObserver* NotificationObserver::create(const std::string& name, int handler)
{
    return ktCreate(new (std::nothrow) NotificationObserver(name, handler));
}

} // namespace kite
