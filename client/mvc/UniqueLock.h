#pragma once

namespace Mvc {

// Holds a mutex for the scope it is made in; the unlock also runs when an exception passes.
template <class Mutex> class UniqueLock
{
public:
    explicit UniqueLock(Mutex& mutex) : _mutex(mutex) { _mutex.lock(); }
    ~UniqueLock() { _mutex.unlock(); }
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

private:
    Mutex& _mutex;
};

} // namespace Mvc
