#pragma once

#include <memory>
#include <string>

namespace kite {
class Scheduler;
}

namespace kite::network {

class HttpRequest;
class HttpResponse;

// The process-wide HTTP client. Queued requests are served one at a time by one worker;
// an immediate request gets a thread of its own. Callbacks run on the main thread, from the
// scheduler of the director. Every public operation is main-thread only. A client destroyed
// after its director stops the transfers no main loop could deliver, waits for them to end (a
// second or so) and releases them.
class HttpClient
{
public:
    static HttpClient* getInstance();
    static void destroyInstance();

    void send(HttpRequest* request);
    void sendImmediate(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { _timeoutForConnect = seconds; }
    int getTimeoutForConnect() const { return _timeoutForConnect; }
    void setTimeoutForRead(int seconds) { _timeoutForRead = seconds; }
    int getTimeoutForRead() const { return _timeoutForRead; }

    // A CA file trusted in place of the system store (tests use their own); empty: the system's.
    void setSslCaFile(const std::string& path) { _caFile = path; }
    const std::string& getSslCaFile() const { return _caFile; }
    // A response body above this many bytes fails the transfer; 0 removes the cap.
    void setMaxResponseBytes(size_t bytes) { _maxResponseBytes = bytes; }
    size_t getMaxResponseBytes() const { return _maxResponseBytes; }

    static constexpr size_t kDefaultMaxResponseBytes = 64 * 1024 * 1024;

    virtual ~HttpClient();

private:
    struct Queues;
    struct Immediates;

    HttpClient();
    bool lazyInitThreadSemphore();
    void dispatchResponseCallbacks();
    static void networkThread(std::shared_ptr<Queues> queues);
    static void deliver(HttpClient* client, HttpResponse* response);
    static void release(HttpResponse* response);
    void giveUpImmediates(Scheduler* live);

    int _timeoutForConnect = 30;
    int _timeoutForRead = 60;
    std::string _caFile;
    size_t _maxResponseBytes = kDefaultMaxResponseBytes;
    std::shared_ptr<Queues> _queues;
    std::shared_ptr<Immediates> _immediates;
};

} // namespace kite::network
