/*
 * Keeps a descriptor together with the marks that say what should happen to it. Turning on the
 * close, timeout, connect callback or retry mark stores it here and also notifies the handler;
 * turning it off changes only the socket. System call failures go to the handler's log, and
 * CreateSocket alone also throws.
 */
#include "net/Socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/ISocketHandler.h"
#include "net/SocketAddress.h"
#include "net/SocketException.h"

namespace SocketBasic {

std::atomic<unsigned long> Socket::m_next_uid{1};

Socket::Socket(ISocketHandler& handler) : _handler(handler), _createTime(time(nullptr)), _uid(m_next_uid++) {}

Socket::~Socket()
{
    // The derived parts are already destroyed here, so a virtual call made on this socket from now
    // on reaches only the versions in Socket.
    _handler.Remove(this);
    if (_socket != -1)
        CloseDescriptor();
}

int Socket::CloseDescriptor()
{
    // Comes before close, while _socket still holds the number: once closed, the system may hand
    // the same number to another thread's new descriptor.
    _handler.ISocketHandler_Del(this);
    const int result = close(_socket);
    if (result == -1)
        _handler.LogError(this, "close", errno, strerror(errno), LOG_LEVEL_ERROR);
    // Cleared even when close fails, because Linux releases the descriptor anyway and a second
    // close could hit one opened since.
    _socket = -1;
    return result;
}

int Socket::Close()
{
    if (_socket == -1) {
        _handler.LogError(this, "Socket::Close", 0, "file descriptor invalid", LOG_LEVEL_WARNING);
        return 0;
    }
    return CloseDescriptor();
}

bool Socket::Ready()
{
    return _socket != -1 && !_closeAndDelete;
}

unsigned short Socket::GetPort()
{
    _handler.LogError(this, "GetPort", 0, "GetPort only implemented for ListenSocket", LOG_LEVEL_WARNING);
    return 0;
}

void Socket::SendBuf(const char*, size_t, int) {}
void Socket::Send(const std::string&, int) {}
uint64_t Socket::GetBytesSent(bool)
{
    return 0;
}
uint64_t Socket::GetBytesReceived(bool)
{
    return 0;
}
void Socket::OnLine(const std::string&) {}
void Socket::OnDisconnect(short, int) {}
void Socket::OnReadOverflow(const char*, size_t) {}

void Socket::OnException()
{
    // Reading SO_ERROR also clears it, so the value is fetched once and kept for both uses.
    const int err = SoError();
    _handler.LogError(this, "exception on select", err, strerror(err), LOG_LEVEL_FATAL);
    SetCloseAndDelete();
}

int Socket::CreateSocket(int family, int type, const std::string& protocol)
{
    (void)protocol;
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program started with exec.
    const int made = socket(family, type | SOCK_CLOEXEC, 0);
    if (made == -1) {
        // Saved at once, since the logging call may change errno before the exception text is
        // built.
        const int err = errno;
        _handler.LogError(this, "socket", err, strerror(err), LOG_LEVEL_FATAL);
        SetCloseAndDelete();
        throw Exception(std::string("socket() failed: ") + strerror(err));
    }
    // The option setters work on _socket, so the new descriptor is attached just while OnOptions
    // runs. Afterwards it belongs to the caller, who must Attach it or close it.
    Attach(made);
    OnOptions(family, type, 0, made);
    Attach(-1);
    return made;
}

void Socket::Attach(int descriptor)
{
    _socket = descriptor;
}

bool Socket::SetNonblocking(bool on)
{
    return SetNonblocking(on, _socket);
}

bool Socket::SetNonblocking(bool on, int descriptor)
{
    if (fcntl(descriptor, F_SETFL, on ? O_NONBLOCK : 0) == -1) {
        _handler.LogError(this, on ? "fcntl(F_SETFL, O_NONBLOCK)" : "fcntl(F_SETFL, 0)", errno, strerror(errno),
                          LOG_LEVEL_ERROR);
        return false;
    }
    return true;
}

namespace {

bool setFlag(ISocketHandler& handler, Socket* socket, int option, bool on, const char* name)
{
    // The system expects an int for these options, not a bool.
    int value = on ? 1 : 0;
    if (setsockopt(socket->GetSocket(), SOL_SOCKET, option, &value, sizeof value) == -1) {
        handler.LogError(socket, name, errno, strerror(errno), LOG_LEVEL_FATAL);
        return false;
    }
    return true;
}

} // namespace

bool Socket::SetSoReuseaddr(bool on)
{
    return setFlag(_handler, this, SO_REUSEADDR, on, "setsockopt(SOL_SOCKET, SO_REUSEADDR)");
}

bool Socket::SetSoKeepalive(bool on)
{
    return setFlag(_handler, this, SO_KEEPALIVE, on, "setsockopt(SOL_SOCKET, SO_KEEPALIVE)");
}

bool Socket::SetSoNosigpipe(bool on)
{
#ifdef SO_NOSIGPIPE
    return setFlag(_handler, this, SO_NOSIGPIPE, on, "setsockopt(SOL_SOCKET, SO_NOSIGPIPE)");
#else
    // No such option here: every send passes MSG_NOSIGNAL instead.
    (void)on;
    return true;
#endif
}

int Socket::SoError()
{
    // Stays 0, which reads as no error, if getsockopt itself fails.
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(_socket, SOL_SOCKET, SO_ERROR, &value, &length) == -1)
        _handler.LogError(this, "getsockopt(SOL_SOCKET, SO_ERROR)", errno, strerror(errno), LOG_LEVEL_FATAL);
    return value;
}

void Socket::SetCloseAndDelete(bool on)
{
    // Repeating the mark does nothing, so _closeTime keeps the moment it was first set until the
    // mark is cleared.
    if (on != _closeAndDelete) {
        _closeAndDelete = on;
        if (on) {
            _handler.SetClose();
            _closeTime = time(nullptr);
        }
    }
}

time_t Socket::TimeSinceClose() const
{
    // With no close ever marked _closeTime is 0, and the result is the whole time since the epoch.
    return time(nullptr) - _closeTime;
}

void Socket::SetTimeout(time_t seconds)
{
    // Zero switches the timeout off; another value counts from now, so calling again restarts the
    // wait.
    if (seconds) {
        _handler.SetTimeout();
        _timeoutStart = time(nullptr);
        _timeoutLimit = seconds;
    } else {
        _timeoutStart = 0;
        _timeoutLimit = 0;
    }
}

bool Socket::Timeout(time_t now) const
{
    // The limit itself is still in time: with start 100 and limit 5, 105 has not timed out and 106
    // has.
    return CheckTimeout() && now - _timeoutStart > _timeoutLimit;
}

void Socket::SetCallOnConnect(bool on)
{
    if (on)
        _handler.SetCallOnConnect();
    _callOnConnect = on;
}

void Socket::SetRetryClientConnect(bool on)
{
    if (on)
        _handler.SetRetry();
    _retryClientConnect = on;
}

void Socket::SetClientRemoteAddress(SocketAddress& address)
{
    // An invalid address is only logged; it is stored all the same.
    if (!address.IsValid())
        _handler.LogError(this, "SetClientRemoteAddress", 0, "remote address not valid", LOG_LEVEL_ERROR);
    _clientRemoteAddress = address.GetCopy();
}

std::unique_ptr<SocketAddress> Socket::GetClientRemoteAddress()
{
    if (!_clientRemoteAddress) {
        _handler.LogError(this, "GetClientRemoteAddress", 0, "remote address not yet set", LOG_LEVEL_ERROR);
        return nullptr;
    }
    // The caller owns this copy, so changing it leaves the stored address alone.
    return _clientRemoteAddress->GetCopy();
}

void Socket::SetRemoteAddress(SocketAddress& address)
{
    _remoteAddress = address.GetCopy();
}

} // namespace SocketBasic
