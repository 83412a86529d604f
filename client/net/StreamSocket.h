#pragma once

#include "net/Socket.h"

namespace SocketBasic {

// A connection-oriented socket: the connecting state with its timeout, and the retry policy.
class StreamSocket : public Socket
{
public:
    explicit StreamSocket(ISocketHandler& handler) : Socket(handler) {}
    ~StreamSocket() override = default;

    virtual void SetLineProtocol(bool on = true) { _lineProtocol = on; }
    virtual int Protocol() = 0;

    bool Ready() override;

    // Entering arms the timeout with the connect timeout; leaving disarms it.
    void SetConnecting(bool on = true);
    bool Connecting() const { return _connecting; }
    void SetConnectTimeout(int seconds) { _connectTimeout = seconds; }
    int GetConnectTimeout() const { return _connectTimeout; }
    void SetFlushBeforeClose(bool on = true) { _flushBeforeClose = on; }
    bool GetFlushBeforeClose() const { return _flushBeforeClose; }
    // 0: none, -1: without end, n: at most n.
    void SetConnectionRetry(int count) { _connectionRetry = count; }
    int GetConnectionRetry() const { return _connectionRetry; }
    void IncreaseConnectionRetries() { ++_connectionRetries; }
    int GetConnectionRetries() const { return _connectionRetries; }
    void ResetConnectionRetries() { _connectionRetries = 0; }
    bool LineProtocol() const { return _lineProtocol; }
    void SetShutdown(int how) { _shutdown = how; }
    int GetShutdown() const { return _shutdown; }

private:
    bool _connecting = false;
    int _connectTimeout = 5;
    bool _flushBeforeClose = true;
    int _connectionRetry = 0;
    int _connectionRetries = 0;
    bool _lineProtocol = false;
    int _shutdown = 0;
};

} // namespace SocketBasic
