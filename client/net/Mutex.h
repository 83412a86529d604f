/*
 * Puts the lock behind an abstract interface and adds a guard that ties it to a scope, so an early
 * return or an exception still unlocks.
 */
#pragma once

#include <pthread.h>

namespace SocketBasic {

class IMutex
{
public:
    virtual ~IMutex() = default;
    virtual void Lock() const = 0;
    virtual void Unlock() const = 0;
};

class Mutex : public IMutex
{
public:
    Mutex();
    ~Mutex() override;
    void Lock() const override;
    void Unlock() const override;

private:
    // Mutable because the const Lock and Unlock have to change it.
    mutable pthread_mutex_t _mutex;
};

// Holds the mutex for its lifetime.
class Lock
{
public:
    explicit Lock(const IMutex& mutex) : _mutex(mutex) { _mutex.Lock(); }
    ~Lock() { _mutex.Unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    const IMutex& _mutex;
};

} // namespace SocketBasic
