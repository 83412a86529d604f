/*
 * Runs a non-blocking TCP client from connect to close. Open either connects at once or enters the
 * connecting state, which OnWrite and OnConnectTimeout resolve. OnRead stores received bytes in
 * the input ring, unless line mode is on, and Dispatch then hands them on raw or as lines. SendBuf
 * tries the kernel first and queues the rest in blocks that OnWrite drains later. A fatal read or
 * send error marks the socket lost, which stops further sending and the shutdown in Close.
 */
#include "net/TcpSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "net/ISocketHandler.h"
#include "net/Ipv4Address.h"
#include "net/SocketException.h"
#include "net/SocketUtility.h"

namespace SocketBasic {

TcpSocket::CircularBuffer::CircularBuffer(size_t capacity) : _buffer(capacity * 2), _capacity(capacity) {}

bool TcpSocket::CircularBuffer::Write(const char* bytes, size_t count)
{
    if (_length + count > _capacity)
        return false;
    _count += count;
    if (count == 0)
        return true;
    std::memcpy(_buffer.data() + _write, bytes, count);
    // With a capacity of 10, _write at 8 and 5 bytes to add, the first copy fills indexes 8 to 12,
    // over is 3, the last 3 bytes go again to indexes 0 to 2, and _write becomes 3. A reader
    // starting at 8 finds all five in a row.
    if (_write + count > _capacity) {
        // The part past the end also goes to the start of the ring.
        const size_t over = _write + count - _capacity;
        std::memcpy(_buffer.data(), bytes + (count - over), over);
        _write = over;
    } else {
        // And a plain write to the mirror half, so the held bytes stay one run.
        std::memcpy(_buffer.data() + _capacity + _write, bytes, count);
        _write = (_write + count) % _capacity;
    }
    _length += count;
    return true;
}

bool TcpSocket::CircularBuffer::Read(char* destination, size_t count)
{
    if (count > _length)
        return false;
    if (destination) {
        const size_t first = count < _capacity - _read ? count : _capacity - _read;
        std::memcpy(destination, _buffer.data() + _read, first);
        if (first < count)
            std::memcpy(destination + first, _buffer.data(), count - first);
    }
    _read = (_read + count) % _capacity;
    _length -= count;
    if (_length == 0)
        _read = _write = 0;
    return true;
}

void TcpSocket::CircularBuffer::Reset()
{
    _length = _read = _write = 0;
    _count = 0;
}

TcpSocket::TcpSocket(ISocketHandler& handler, size_t inputCapacity, size_t outputCapacity)
    : StreamSocket(handler), _input(inputCapacity)
{
    (void)outputCapacity;
}

TcpSocket::~TcpSocket() = default;

bool TcpSocket::Open(const std::string& host, unsigned short port)
{
    Ipv4Address address(host, port);
    if (!address.IsValid()) {
        SetCloseAndDelete();
        return false;
    }
    // Port 0 makes the three-argument Open skip bind, which leaves the local port to the system.
    Ipv4Address local(static_cast<unsigned short>(0));
    return Open(address, local);
}

bool TcpSocket::Open(SocketAddress& address, bool skipSocks)
{
    Ipv4Address local(static_cast<unsigned short>(0));
    return Open(address, local, skipSocks);
}

bool TcpSocket::Open(SocketAddress& address, SocketAddress& local, bool skipSocks)
{
    (void)skipSocks;
    if (!address.IsValid()) {
        Handler().LogError(this, "Open", 0, "Invalid SocketAddress", LOG_LEVEL_FATAL);
        SetCloseAndDelete();
        return false;
    }
    if (Handler().GetCount() >= Handler().MaxCount()) {
        Handler().LogError(this, "Open", 0, "no space left for more sockets", LOG_LEVEL_FATAL);
        SetCloseAndDelete();
        return false;
    }
    // Leaves any earlier connecting state first: on a retry, SetConnecting(true) below would
    // otherwise see no change and not arm the timeout again.
    SetConnecting(false);
    int made;
    try {
        made = CreateSocket(address.GetFamily(), SOCK_STREAM, "tcp");
    } catch (const Exception&) {
        return false;
    }
    // Until Attach, only this function holds the descriptor, so each failure path from here on
    // closes it itself.
    if (!SetNonblocking(true, made)) {
        SetCloseAndDelete();
        close(made);
        return false;
    }
    SetClientRemoteAddress(address);
    if (local.GetPort() != 0 && bind(made, local, local) == -1) {
        Handler().LogError(this, "bind", errno, strerror(errno), LOG_LEVEL_FATAL);
        SetCloseAndDelete();
        close(made);
        return false;
    }
    const int result = connect(made, address, address);
    // Saved at once, since the calls that follow may change errno.
    const int err = errno;
    SetRemoteAddress(address);
    if (result == 0) {
        Attach(made);
        SetCallOnConnect();
        return true;
    }
    if (err == EINPROGRESS) {
        Attach(made);
        SetConnecting(true);
        return true;
    }
    Handler().LogError(this, "connect: failed", err, strerror(err), LOG_LEVEL_FATAL);
    SetCloseAndDelete();
    close(made);
    return false;
}

void TcpSocket::OnOptions(int, int, int, int)
{
    SetSoNosigpipe(true);
    SetSoReuseaddr(true);
    SetSoKeepalive(true);
}

void TcpSocket::SetLineProtocol(bool on)
{
    // Line mode gathers bytes in _line instead, so the input ring is bypassed while it is on.
    StreamSocket::SetLineProtocol(on);
    _inputDisabled = on;
}

uint64_t TcpSocket::GetBytesSent(bool clear)
{
    const uint64_t value = _bytesSent;
    if (clear)
        _bytesSent = 0;
    return value;
}

uint64_t TcpSocket::GetBytesReceived(bool clear)
{
    const uint64_t value = _bytesReceived;
    if (clear)
        _bytesReceived = 0;
    return value;
}

void TcpSocket::OnRead()
{
    char bytes[kReadSize];
    const ssize_t count = recv(GetSocket(), bytes, kReadSize, MSG_NOSIGNAL);
    if (count == -1) {
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
            return;
        Handler().LogError(this, "read", err, strerror(err), LOG_LEVEL_FATAL);
        OnDisconnect();
        OnDisconnect(2, err);
        SetCloseAndDelete(true);
        SetFlushBeforeClose(false);
        SetLost();
        return;
    }
    // Zero from recv means the peer has finished sending. The lost mark and the recorded SHUT_WR
    // each make Close skip its shutdown call.
    if (count == 0) {
        Handler().LogError(this, "read", 0, "read returns 0", LOG_LEVEL_FATAL);
        OnDisconnect();
        OnDisconnect(0, 0);
        SetCloseAndDelete(true);
        SetFlushBeforeClose(false);
        SetLost();
        SetShutdown(SHUT_WR);
        return;
    }
    if (count > static_cast<ssize_t>(kReadSize)) {
        Handler().LogError(this, "OnRead", 0, "abnormal value from recv", LOG_LEVEL_ERROR);
        return;
    }
    const size_t length = static_cast<size_t>(count);
    _bytesReceived += length;
    // A ring without room refuses the whole chunk, and OnReadOverflow gets it. Dispatch still runs
    // with the same bytes, so OnRawData does not depend on ring space.
    if (!_inputDisabled && !_input.Write(bytes, length)) {
        Handler().LogError(this, "OnRead", 0, "ibuf overflow", LOG_LEVEL_WARNING);
        OnReadOverflow(bytes, length);
    }
    Dispatch(bytes, length);
}

// Line ends pair up only when the two characters differ: CR LF CR LF gives a line and then an
// empty line, and LF LF does the same. The partial line and the pairing state are members, so a
// line may be spread over several receives.
void TcpSocket::Dispatch(const char* bytes, size_t length)
{
    if (!LineProtocol()) {
        OnRawData(bytes, length);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // CR LF and LF CR are one line end, also across two receives.
            if (_skipLineEnd && c != _lastLineEnd) {
                _skipLineEnd = false;
                continue;
            }
            OnLine(_line);
            _line.clear();
            _skipLineEnd = true;
            _lastLineEnd = c;
            continue;
        }
        _skipLineEnd = false;
        // With a limit of 8, seven characters are stored; an eighth drops the line and the rest of
        // the chunk and marks the socket for closing.
        if (_line.size() + 1 >= Handler().MaxTcpLineSize()) {
            Handler().LogError(this, "TcpSocket::OnRead", 0, "maximum tcp_line_size exceeded, connection closed",
                               LOG_LEVEL_FATAL);
            _line.clear();
            SetCloseAndDelete(true);
            return;
        }
        _line += c;
    }
}

size_t TcpSocket::TrySend(const char* bytes, size_t length)
{
    const ssize_t sent = send(GetSocket(), bytes, length, MSG_NOSIGNAL);
    if (sent >= 0) {
        _bytesSent += static_cast<uint64_t>(sent);
        return static_cast<size_t>(sent);
    }
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
        return 0;
    Handler().LogError(this, "send", err, strerror(err), LOG_LEVEL_FATAL);
    OnDisconnect();
    OnDisconnect(3, err);
    SetCloseAndDelete(true);
    SetFlushBeforeClose(false);
    SetLost();
    return 0;
}

void TcpSocket::SetReadWriteInterest()
{
    // Write events are wanted only while output is queued, since an idle connected socket is
    // usually writable and would keep waking the reactor.
    Handler().ISocketHandler_Mod(this, !IsDisableRead(), !_output.empty());
}

void TcpSocket::SendFromOutputBuffer()
{
    if (_output.empty()) {
        Handler().LogError(this, "OnWrite", 0, "Empty output buffer in OnWrite", LOG_LEVEL_ERROR);
        return;
    }
    const size_t before = _outputLength;
    while (!_output.empty()) {
        OutputBlock& block = *_output.front();
        const size_t sent = TrySend(block.bytes.get() + block.readOffset, block.queued);
        block.readOffset += sent;
        block.queued -= sent;
        _outputLength -= sent;
        // A partly sent block means the kernel takes no more for now; readOffset keeps the place
        // for the next write event.
        if (block.queued > 0 || Lost())
            break;
        _output.pop_front();
        if (_output.empty())
            OnWriteComplete();
    }
    // Reports when this call takes the queue from above the limit to below it: with a limit of
    // 1000, going from 1500 to 600 reports and a later 600 to 0 does not. A limit of 0 turns this
    // off.
    if (_transferLimit && before > _transferLimit && _outputLength < _transferLimit)
        OnTransferLimit();
    if (GetSocket() != -1)
        SetReadWriteInterest();
}

void TcpSocket::OnWrite()
{
    if (!Connecting()) {
        SendFromOutputBuffer();
        return;
    }
    // A write event while connecting means the attempt has ended, and the pending socket error
    // tells how.
    const int err = SoError();
    if (err == 0) {
        Handler().ISocketHandler_Mod(this, !IsDisableRead(), false);
        SetConnecting(false);
        SetCallOnConnect();
        return;
    }
    Handler().LogError(this, "tcp: connect failed", err, strerror(err), LOG_LEVEL_FATAL);
    Handler().ISocketHandler_Mod(this, false, false);
    // With retries left, the socket stays connecting with its timeout armed, and OnConnectTimeout
    // later counts and requests the next attempt.
    if (GetConnectionRetry() == -1 || GetConnectionRetries() < GetConnectionRetry())
        return;
    SetConnecting(false);
    SetCloseAndDelete(true);
    OnConnectFailed();
}

void TcpSocket::Buffer(const char* bytes, size_t length)
{
    // Fills the last block before adding another: 1,500,000 bytes on an empty queue make one full
    // block of 1,024,000 and one holding 476,000. Space() counts from writeOffset, so room freed
    // by sending is not used again.
    while (length > 0) {
        if (_output.empty() || _output.back()->Space() == 0)
            _output.push_back(std::make_unique<OutputBlock>());
        OutputBlock& block = *_output.back();
        const size_t take = length < block.Space() ? length : block.Space();
        std::memcpy(block.bytes.get() + block.writeOffset, bytes, take);
        block.writeOffset += take;
        block.queued += take;
        _outputLength += take;
        bytes += take;
        length -= take;
    }
}

void TcpSocket::SendBuf(const char* bytes, size_t length, int flags)
{
    (void)flags;
    if (!Ready() && !Connecting()) {
        Handler().LogError(this, "SendBuf", -1, "Attempt to write to a non-ready socket", LOG_LEVEL_WARNING);
        if (GetSocket() == -1)
            Handler().LogError(this, "SendBuf", 0, " * GetSocket() == INVALID_SOCKET", LOG_LEVEL_INFO);
        if (Connecting())
            Handler().LogError(this, "SendBuf", 0, " * Connecting()", LOG_LEVEL_INFO);
        if (CloseAndDelete())
            Handler().LogError(this, "SendBuf", 0, " * CloseAndDelete()", LOG_LEVEL_INFO);
        return;
    }
    if (!IsConnected()) {
        Handler().LogError(this, "SendBuf", -1, "Attempt to write to a non-connected socket, will be sent on connect",
                           LOG_LEVEL_WARNING);
        Buffer(bytes, length);
        return;
    }
    // Older bytes must leave first, so a direct send is tried only when the queue is empty.
    if (!_output.empty()) {
        Buffer(bytes, length);
    } else {
        const size_t sent = TrySend(bytes, length);
        if (Lost())
            return;
        if (sent < length)
            Buffer(bytes + sent, length - sent);
    }
    SetReadWriteInterest();
}

void TcpSocket::Send(const std::string& text, int flags)
{
    SendBuf(text.data(), text.size(), flags);
}

void TcpSocket::ClearOutput()
{
    _output.clear();
    _outputLength = 0;
}

int TcpSocket::Close()
{
    if (GetSocket() == -1) {
        Handler().LogError(this, "Socket::Close", 0, "file descriptor invalid", LOG_LEVEL_WARNING);
        return 0;
    }
    SetNonblocking(true);
    // Closing only the write half tells the peer that no more is coming, while bytes it already
    // sent can still be read below.
    if (!Lost() && IsConnected() && !(GetShutdown() & SHUT_WR)) {
        if (shutdown(GetSocket(), SHUT_WR) == -1)
            Handler().LogError(this, "shutdown", errno, strerror(errno), LOG_LEVEL_ERROR);
    }
    if (!Lost()) {
        char scratch[1000];
        const ssize_t found = recv(GetSocket(), scratch, sizeof scratch, MSG_DONTWAIT);
        if (found > 0)
            Handler().LogError(this, "read() after shutdown", static_cast<int>(found), "bytes read", LOG_LEVEL_WARNING);
    }
    return Socket::Close();
}

void TcpSocket::OnConnectTimeout()
{
    Handler().LogError(this, "connect", -1, "connect timeout", LOG_LEVEL_FATAL);
    const int allowed = GetConnectionRetry();
    // With 3 allowed, counts 0, 1 and 2 go on to a retry and 3 gives up; -1 meets neither test and
    // retries without end.
    if (allowed == 0 || (allowed > 0 && GetConnectionRetries() >= allowed)) {
        SetCloseAndDelete();
        OnConnectFailed();
        SetConnecting(false);
        return;
    }
    IncreaseConnectionRetries();
    // OnConnectRetry can still refuse the attempt. When giving up, SetConnecting(false) comes
    // last, so OnConnectFailed runs with Connecting() still true.
    if (OnConnectRetry()) {
        SetRetryClientConnect();
    } else {
        SetCloseAndDelete();
        OnConnectFailed();
        SetConnecting(false);
    }
}

} // namespace SocketBasic
