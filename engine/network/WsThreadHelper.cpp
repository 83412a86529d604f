/*
 * Carries messages between a socket's service thread and the main thread through two queues, each
 * guarded by its own mutex. The service thread runs the socket's loop until quitting is flagged or
 * the loop asks to stop, then destroys the context. On the main thread the scheduler calls
 * update(), which hands the oldest message to the socket and then frees it. Whatever is still
 * queued at destruction is freed there.
 */
#include "network/WsThreadHelper.h"

#include "base/Scheduler.h"
#include "network/WebSocket.h"
#include "runtime/Director.h"

namespace kite::network {

WsThreadHelper::WsThreadHelper(WebSocket* socket) : _ws(socket)
{
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
    _updating = true;
}

WsThreadHelper::~WsThreadHelper()
{
    // The service thread must have ended before the queues are emptied, because the loops below
    // take no lock.
    stopUpdates();
    joinThread();
    for (WsMessage* message : _UIWsMessageQueue)
        freeMessage(message);
    for (WsMessage* message : _subThreadWsMessageQueue)
        freeMessage(message);
}

void WsThreadHelper::stopUpdates()
{
    if (_updating) {
        if (Director* director = Director::peekInstance())
            director->getScheduler()->unscheduleUpdate(this);
        _updating = false;
    }
}

bool WsThreadHelper::createThread()
{
    _subThreadInstance = std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
    return true;
}

void WsThreadHelper::joinThread()
{
    // False before createThread() and after an earlier join, so a repeated call does nothing.
    if (_subThreadInstance.joinable())
        _subThreadInstance.join();
}

void WsThreadHelper::wsThreadEntryFunc()
{
    _ws->onSubThreadStarted();
    while (!_needQuit) {
        if (_ws->onSubThreadLoop())
            break;
    }
    _ws->destroyContext();
    _ws->onSubThreadEnded();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    _UIWsMessageQueue.push_back(message);
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    _subThreadWsMessageQueue.push_back(message);
}

void WsThreadHelper::update(float)
{
    WsMessage* message = nullptr;
    {
        // The lock ends before the handler runs, so the handler can queue another message without
        // deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
        if (_UIWsMessageQueue.empty())
            return;
        message = _UIWsMessageQueue.front();
        _UIWsMessageQueue.pop_front();
    }
    _ws->onUIThreadReceiveMessage(message);
    freeMessage(message);
}

void WsThreadHelper::freeMessage(WsMessage* message)
{
    // obj is untyped and must be cast back, since deleting a void pointer would run no destructor.
    if (auto* data = static_cast<WebSocket::Data*>(message->obj)) {
        delete[] data->bytes;
        delete data;
    }
    delete message;
}

} // namespace kite::network
