/*
 * Starts a pthread that waits at a gate until released, then calls Run() unless it was stopped
 * first. Flags under _exitMutex settle who disposes of the thread: Join, or the thread itself when
 * set to delete on exit.
 */
#include "net/Thread.h"

#include <cstdio>
#include <cerrno>
#include <unistd.h>

namespace SocketBasic {

Thread::Thread(bool release)
{
    _running = true;
    const int err = pthread_create(&_thread, nullptr, &Thread::StartThread, this);
    if (err != 0) {
        errno = err;
        perror("Thread: create failed");
        _running = false;
        return;
    }
    _started = true;
    SetRelease(release);
}

Thread::~Thread()
{
    {
        std::lock_guard<std::mutex> hold(_exitMutex);
        _destroying = true;
    }
    Join();
}

void Thread::Join()
{
    if (!_started)
        return;
    {
        std::lock_guard<std::mutex> hold(_exitMutex);
        if (_detached)
            return;
        _detached = true; // joined below: nobody else may
    }
    _running = false;
    // Comes after _running is cleared, so a thread still waiting at the gate wakes and skips
    // Run().
    if (!_release)
        SetRelease(true);
    pthread_join(_thread, nullptr);
}

void Thread::SetRelease(bool release)
{
    const bool was = _release.exchange(release);
    if (release && !was)
        _releaseGate.Post();
}

void* Thread::StartThread(void* arg)
{
    auto* self = static_cast<Thread*>(arg);
    usleep(5000);
    self->_releaseGate.Wait();
    if (self->_running)
        self->Run();
    self->_running = false;
    bool deleteSelf = false;
    {
        std::lock_guard<std::mutex> hold(self->_exitMutex);
        if (self->_deleteOnExit && !self->_destroying && !self->_detached) {
            self->_detached = true;
            self->_destroying = true;
            pthread_detach(pthread_self());
            deleteSelf = true;
        }
    }
    // _detached is already set, so the destructor's Join returns early instead of the thread
    // joining itself.
    if (deleteSelf)
        delete self;
    return nullptr;
}

} // namespace SocketBasic
