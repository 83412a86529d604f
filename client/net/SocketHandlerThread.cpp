/*
 * Runs a child reactor on its own thread, publishing it through _handler under _handlerMutex and
 * looping on Select until the destructor clears the running flag and wakes it.
 */
#include "net/SocketHandlerThread.h"

#include "net/ISocketHandler.h"
#include "net/Mutex.h"

namespace SocketBasic {

// Not released yet: the thread must not reach Run before this object is whole.
SocketHandlerThread::SocketHandlerThread(ISocketHandler& parent) : Thread(false), _parent(parent) {}

SocketHandlerThread::~SocketHandlerThread()
{
    SetRunning(false);
    {
        std::lock_guard<std::mutex> hold(_handlerMutex);
        if (_handler)
            _handler->Release();
    }
    Join();
}

ISocketHandler* SocketHandlerThread::Handler()
{
    std::lock_guard<std::mutex> hold(_handlerMutex);
    return _handler;
}

void SocketHandlerThread::Run()
{
    // Declared outside the child's lifetime, because the child uses this mutex until it is deleted
    // below.
    Mutex mutex;
    ISocketHandler* child = _parent.Create(mutex, _parent, nullptr);
    child->EnableRelease();
    {
        std::lock_guard<std::mutex> hold(_handlerMutex);
        _handler = child;
    }
    _ready.Post();
    while (IsRunning())
        child->Select(1, 0);
    {
        // Unpublished before deletion, so the destructor's Release cannot reach a deleted child.
        std::lock_guard<std::mutex> hold(_handlerMutex);
        _handler = nullptr;
    }
    delete child;
}

} // namespace SocketBasic
