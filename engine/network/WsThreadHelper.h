#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/Ref.h"

namespace kite::network {

class WebSocket;

// A message between a socket's service thread and the main thread.
struct WsMessage
{
    enum Kind
    {
        SEND_TEXT = 0,
        SEND_BINARY,
        SEND_TEXT_OR_BINARY, // binary when the payload holds a zero byte
        OPEN,
        RECEIVED,
        ERROR,
        CLOSED,
    };
    int what = 0;
    void* obj = nullptr; // a WebSocket::Data, or null
    std::string payload; // what a send hands over, moved in rather than copied
    size_t issued = 0;   // bytes of the payload already written
};

// The two queues of one socket and its service thread; update() delivers one message to the
// main thread per frame.
class WsThreadHelper : public Ref
{
public:
    explicit WsThreadHelper(WebSocket* socket);
    ~WsThreadHelper() override;

    bool createThread();
    void joinThread();
    void quitSubThread() { _needQuit = true; }
    void update(float dt);
    void stopUpdates();

    void sendMessageToUIThread(WsMessage* message);
    void sendMessageToSubThread(WsMessage* message);

private:
    friend class WebSocket;

    void wsThreadEntryFunc();
    static void freeMessage(WsMessage* message);

    std::list<WsMessage*> _UIWsMessageQueue;
    std::mutex _UIWsMessageQueueMutex;
    std::list<WsMessage*> _subThreadWsMessageQueue;
    std::mutex _subThreadWsMessageQueueMutex;
    std::thread _subThreadInstance;
    WebSocket* _ws;
    std::atomic<bool> _needQuit{false};
    bool _updating = false;
};

} // namespace kite::network
