#pragma once

#include <mutex>

#include "net/Semaphore.h"
#include "net/Thread.h"

namespace SocketBasic {

class ISocketHandler;

// One child reactor of the threaded mode, run on a thread of its own.
class SocketHandlerThread : public Thread
{
public:
    explicit SocketHandlerThread(ISocketHandler& parent);
    // Stops the loop, wakes the child reactor and joins the thread.
    ~SocketHandlerThread() override;

    void Run() override;
    // The child reactor, null before Run has made it and after it ended.
    ISocketHandler* Handler();
    // Returns once the child reactor exists.
    void Wait() { _ready.Wait(); }

private:
    ISocketHandler& _parent;
    ISocketHandler* _handler = nullptr;
    std::mutex _handlerMutex;
    Semaphore _ready;
};

} // namespace SocketBasic
