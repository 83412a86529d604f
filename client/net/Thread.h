#pragma once

#include <atomic>
#include <mutex>
#include <pthread.h>

#include "net/Semaphore.h"

namespace SocketBasic {

// A thread that waits for its release, then runs Run() while running. Destroying it stops and
// joins the thread; a thread set to delete itself on exit detaches and deletes its object when
// Run() ends on its own.
class Thread
{
public:
    explicit Thread(bool release = true);
    virtual ~Thread();

    virtual void Run() = 0;

    void SetRunning(bool running) { _running = running; }
    bool IsRunning() const { return _running; }
    // True lets a waiting thread start.
    void SetRelease(bool release);
    bool IsReleased() const { return _release; }
    void SetDeleteOnExit(bool deleteOnExit = true) { _deleteOnExit = deleteOnExit; }
    bool DeleteOnExit() const { return _deleteOnExit; }

protected:
    // Subclasses whose Run() blocks stop it before the base destructor joins.
    void Join();

private:
    static void* StartThread(void* self);

    pthread_t _thread{};
    bool _started = false;
    std::atomic<bool> _running{false};
    std::atomic<bool> _release{false};
    std::atomic<bool> _deleteOnExit{false};
    Semaphore _releaseGate;
    std::mutex _exitMutex;
    bool _destroying = false;
    bool _detached = false;
};

} // namespace SocketBasic
