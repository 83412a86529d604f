#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

struct lws;
struct lws_context;
struct lws_protocols;

namespace kite::network {

class WsThreadHelper;
struct WsMessage;

// A WebSocket client connection with a service thread of its own; the delegate is called on
// the main thread only, one queued event per frame.
class WebSocket
{
public:
    enum class State
    {
        CONNECTING = 0,
        OPEN,
        CLOSING,
        CLOSED,
    };
    enum class ErrorCode
    {
        TIME_OUT,
        CONNECTION_FAILURE,
        UNKNOWN,
    };

    struct Data
    {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0;
        bool isBinary = false;
    };

    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Where a ws:// or wss:// URL points.
    struct Address
    {
        std::string host; // without the brackets of an IPv6 literal
        int port = 80;
        std::string path = "/";
        bool tls = false;
    };
    // Splits a URL: the authority ends at the first "/" or "?"; a port follows the host (after
    // the "]" of an IPv6 literal); without one, 80 for ws and 443 for wss. False when the
    // scheme is neither or the host or port is malformed.
    static bool parseUrl(const std::string& url, Address& out);

    // One chunk of an outgoing message: its size and its frame flags as the library takes them.
    struct Chunk
    {
        size_t length;
        int flags;
    };
    static constexpr size_t kChunkSize = 2048;
    static Chunk nextChunk(bool binary, size_t sent, size_t total);

    // The default cap on one received message; a larger one closes the connection with an error.
    static constexpr size_t kDefaultMaxMessageBytes = 16 * 1024 * 1024;
    // How long a close we started waits for the peer's Close before the connection is dropped.
    static constexpr int kCloseWaitSeconds = 1;
    // A CA file trusted for wss:// in place of the system store (tests); empty: the system's.
    static void setSslCaFile(const std::string& path);

    WebSocket();
    virtual ~WebSocket();

    // Starts connecting; false when the URL cannot be used (nothing started then).
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);
    void send(const std::string& text);
    // Takes the buffer over: a large message is not copied again on the calling thread.
    void send(std::string&& text);
    void send(const unsigned char* bytes, unsigned int length);
    void sendBinary(std::string&& bytes);
    // Copies the bytes and sends them as text, or as binary when they hold a zero byte (the
    // service thread looks, not the caller's).
    void sendTextOrBinary(const char* bytes, size_t length);
    // Starts the closing handshake (1000) and returns at once; the service thread finishes it
    // and onClose follows on the main thread, after what was received before it.
    void close();
    // Closes and waits for the service thread; onClose is reported before it returns when this
    // call did the closing. For owners about to go away.
    void closeAndWait();

    State getReadyState() const { return static_cast<State>(_readyState.load()); }
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    void setMaxMessageBytes(size_t bytes) { _maxMessageBytes = bytes; }

    // Called by the library's callback; public for the static wrapper only.
    int onSocketCallback(struct lws* wsi, int reason, void* in, size_t len);

protected:
    virtual void onSubThreadStarted();
    virtual int onSubThreadLoop();
    virtual void onSubThreadEnded();
    virtual void onUIThreadReceiveMessage(WsMessage* message);

private:
    friend class WsThreadHelper;

    void queueSend(int what, std::string&& payload);
    void queueCopy(int what, const char* bytes, size_t length);
    void keepSpare(std::string&& payload);
    void wakeService();
    void failConnecting();
    void queueClosed();
    void onClientReceive(void* in, size_t len);
    void onClientWritable();
    void destroyContext();

    std::atomic<int> _readyState{0};
    std::string _host;
    int _port = 80;
    std::string _path;
    std::vector<char> _receiving;
    bool _receivingBinary = false;
    bool _inMessage = false;  // a message's first frame has come, its final one not yet
    std::mutex _contextMutex; // guards _context against the main thread's wake-ups
    lws_context* _context = nullptr;
    lws* _wsInstance = nullptr;
    Delegate* _delegate = nullptr;
    bool _tls = false;
    std::vector<std::string> _protocolNames;
    lws_protocols* _wsProtocols = nullptr;
    WsThreadHelper* _wsHelper = nullptr;
    std::atomic<size_t> _maxMessageBytes{kDefaultMaxMessageBytes};
    std::string _caFile;
    std::atomic<bool> _closeQueued{false};
    std::atomic<bool> _closeRequested{false}; // close() was called on an open connection
    bool _closeSent = false;                  // service thread: our Close frame is out
    bool _closeCalled = false;                // main thread: close() started a close
    bool _closeReported = false;              // main thread: onClose has been called
    std::vector<unsigned char> _writeBuffer;  // service thread: one outgoing chunk
    // The buffer of a message already sent, which the next copying send fills: memory in use
    // takes a copy far faster than fresh pages do.
    std::mutex _spareMutex;
    std::string _spare;
};

} // namespace kite::network
