/*
 * Declares the state and hooks common to sockets driven by an ISocketHandler. A derived class must
 * supply OnOptions and overrides the hooks it needs; OnException is the one with a working
 * default, which logs the error and marks the socket for closing. The marks are plain fields
 * without a lock, so threads sharing a socket need their own synchronisation.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace SocketBasic {

class ISocketHandler;
// Only declared here: the unique_ptr members need the full type where they are destroyed, so the
// destructor has to stay in the source file.
class SocketAddress;

// The base of every socket a reactor controls: a descriptor, the marks the reactor's passes
// read (close, timeout, connect callback, retry) and the event hooks.
class Socket
{
public:
    explicit Socket(ISocketHandler& handler);
    virtual ~Socket();

    virtual Socket* Create() { return nullptr; }
    virtual void Init() {}
    // Closes the descriptor at once but leaves the object alive. A second call logs a warning and
    // returns 0.
    virtual int Close();
    // Tells only that a descriptor is held and no close is marked, not that the socket is
    // connected.
    virtual bool Ready();
    virtual unsigned short GetPort();
    // This and Send drop their input here, so a class that can send has to override them.
    virtual void SendBuf(const char* bytes, size_t length, int flags = 0);
    virtual void Send(const std::string& text, int flags = 0);
    virtual uint64_t GetBytesSent(bool clear = false);
    virtual uint64_t GetBytesReceived(bool clear = false);

    virtual void OnRead() {}
    virtual void OnWrite() {}
    virtual void OnException();
    virtual void OnDelete() {}
    virtual void OnConnect() {}
    virtual void OnAccept() {}
    virtual void OnLine(const std::string& line);
    virtual void OnConnectFailed() {}
    // Runs inside CreateSocket with the descriptor attached, so the SetSo setters can be called
    // from it.
    virtual void OnOptions(int family, int type, int protocol, int descriptor) = 0;
    virtual bool OnConnectRetry() { return true; }
    virtual void OnDisconnect() {}
    // Overriding just one of the two overloads hides the other in calls through the derived type.
    virtual void OnDisconnect(short info, int code);
    virtual void OnTimeout() {}
    virtual void OnConnectTimeout() {}
    virtual void OnReadOverflow(const char* bytes, size_t length);

    // socket(family, type, 0) with OnOptions run on it; throws Exception on failure.
    int CreateSocket(int family, int type, const std::string& protocol = "");
    // Only stores the number and closes nothing, so a descriptor already held must be dealt with
    // first; -1 detaches.
    void Attach(int descriptor);
    int GetSocket() const { return _socket; }
    ISocketHandler& Handler() const { return _handler; }

    bool SetNonblocking(bool on);
    // For a descriptor that is not attached; the overload above uses the attached one.
    bool SetNonblocking(bool on, int descriptor);
    bool SetSoReuseaddr(bool on);
    bool SetSoKeepalive(bool on);
    bool SetSoNosigpipe(bool on);
    int SoError();

    void SetCloseAndDelete(bool on = true);
    bool CloseAndDelete() const { return _closeAndDelete; }
    time_t TimeSinceClose() const;
    void SetTimeout(time_t seconds);
    // Needs both a start and a limit, so a timeout that is cleared or was never set cannot expire.
    bool CheckTimeout() const { return _timeoutStart > 0 && _timeoutLimit > 0; }
    bool Timeout(time_t now) const;
    void SetCallOnConnect(bool on = true);
    bool CallOnConnect() const { return _callOnConnect; }
    void SetRetryClientConnect(bool on = true);
    bool RetryClientConnect() const { return _retryClientConnect; }
    void SetDisableRead(bool on = true) { _disableRead = on; }
    bool IsDisableRead() const { return _disableRead; }

    void SetClientRemoteAddress(SocketAddress& address);
    std::unique_ptr<SocketAddress> GetClientRemoteAddress();
    void SetRemoteAddress(SocketAddress& address);

    // This class merely stores this mark and the erased, connected and lost ones below; it acts on
    // none of them.
    void SetDeleteByHandler(bool on = true) { _deleteByHandler = on; }
    bool DeleteByHandler() const { return _deleteByHandler; }
    void SetErasedByHandler(bool on = true) { _erasedByHandler = on; }
    bool ErasedByHandler() const { return _erasedByHandler; }
    void SetConnected(bool on = true) { _connected = on; }
    bool IsConnected() const { return _connected; }
    // One way: there is no call that clears it.
    void SetLost() { _lost = true; }
    bool Lost() const { return _lost; }
    time_t GetCreateTime() const { return _createTime; }
    // Tells apart sockets that held the same descriptor number one after the other.
    unsigned long GetUid() const { return _uid; }

    // Sockets are made on the reactor threads too.
    static std::atomic<unsigned long> m_next_uid;

protected:
    // Clears the reactor's interest and closes the descriptor.
    int CloseDescriptor();

    // Not owned; it must outlive the socket, whose destructor still calls it.
    ISocketHandler& _handler;
    // The socket owns what is attached: the destructor closes anything other than -1.
    int _socket = -1;

private:
    bool _deleteByHandler = false;
    bool _erasedByHandler = false;
    bool _closeAndDelete = false;
    time_t _closeTime = 0;
    bool _connected = false;
    bool _lost = false;
    time_t _createTime;
    // Seconds from time(), so the value given to Timeout must come from the same clock.
    time_t _timeoutStart = 0;
    time_t _timeoutLimit = 0;
    std::unique_ptr<SocketAddress> _remoteAddress;
    std::unique_ptr<SocketAddress> _clientRemoteAddress;
    bool _callOnConnect = false;
    bool _retryClientConnect = false;
    bool _disableRead = false;
    unsigned long _uid;
};

} // namespace SocketBasic
