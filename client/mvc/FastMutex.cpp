/*
 * Wraps a heap-allocated pthread mutex that lives as long as its object, and turns a failure to
 * create, lock or unlock it into a std::runtime_error.
 */
#include "mvc/FastMutex.h"

#include <new>
#include <stdexcept>

namespace Mvc {

FastMutex::FastMutex() : _mutex(new (std::nothrow) pthread_mutex_t)
{
    if (!_mutex)
        throw std::runtime_error("Cannot create mutex!");
    pthread_mutexattr_t attributes;
    bool ready = pthread_mutexattr_init(&attributes) == 0;
    ready = ready && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_NORMAL) == 0;
    ready = ready && pthread_mutex_init(_mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (!ready) {
        // The destructor does not run for an object whose constructor throws, so the allocation
        // has to be released here.
        delete _mutex;
        _mutex = nullptr;
        throw std::runtime_error("Cannot create mutex!");
    }
}

FastMutex::~FastMutex()
{
    pthread_mutex_destroy(_mutex);
    delete _mutex;
}

void FastMutex::lock()
{
    if (pthread_mutex_lock(_mutex) != 0)
        throw std::runtime_error("Cannot lock mutex!");
}

void FastMutex::unlock()
{
    if (pthread_mutex_unlock(_mutex) != 0)
        throw std::runtime_error("Cannot unlock mutex!");
}

} // namespace Mvc
