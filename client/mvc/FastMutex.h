#pragma once

#include <pthread.h>

namespace Mvc {

// A plain, non-recursive mutex: locking it twice from one thread deadlocks, so nothing in the
// framework calls out while it holds one.
class FastMutex
{
public:
    FastMutex();
    ~FastMutex();
    FastMutex(const FastMutex&) = delete;
    FastMutex& operator=(const FastMutex&) = delete;

    void lock();
    void unlock();

private:
    pthread_mutex_t* _mutex;
};

} // namespace Mvc
