/*
 * Counts posts under a mutex, so one made before the wait is not lost.
 */
#include "net/Semaphore.h"

namespace SocketBasic {

int Semaphore::Post()
{
    {
        std::lock_guard<std::mutex> hold(_mutex);
        ++_count;
    }
    _posted.notify_one();
    return 0;
}

int Semaphore::Wait()
{
    std::unique_lock<std::mutex> hold(_mutex);
    // The predicate also covers spurious wake-ups.
    _posted.wait(hold, [this] { return _count > 0; });
    --_count;
    return 0;
}

} // namespace SocketBasic
