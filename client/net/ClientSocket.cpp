/*
 * Cuts a TCP byte stream into length-prefixed frames and hands each payload to the listener.
 * OnRead fills the input buffer through the base class, then ProcessIncoming alternates between
 * reading a header, delivering a finished payload and refilling the buffer from the overflow
 * chunks. The pending length and the opcode carry a half-received frame from one read to the next.
 * Connection events go to the same listener, after or before the socket's own retry and close
 * flags are adjusted.
 */
#include "net/ClientSocket.h"

#include <cerrno>
#include <cstring>

#include "net/ClientSocketListener.h"
#include "net/ISocketHandler.h"

ClientSocket::ClientSocket(SocketBasic::ISocketHandler& handler, ClientSocketListener& listener)
    : TcpSocket(handler, kInputCapacity), _listener(&listener)
{
    _pendingLength = 0;
    _overflow.clear();
    ClearIOBuf();
    // Retry stays on until OnConnect turns it off. The reactor gets the socket last, once its
    // buffers and timeouts are set.
    SetRetryClientConnect(true);
    SetTimeout(10);
    SetConnectTimeout(10);
    Handler().Add(this);
}

ClientSocket::~ClientSocket() = default;

// The pending length must go together with the bytes: a leftover count would make the first bytes
// of the next stream count as payload instead of a header.
void ClientSocket::ClearIOBuf()
{
    _input.Reset();
    ClearOutput();
    _overflow.clear();
    _pendingLength = 0;
}

int ClientSocket::Close()
{
    ClearIOBuf();
    return TcpSocket::Close();
}

void ClientSocket::OnRead()
{
    // While frames wait for a later poll, more bytes stay with the system: the peer is slowed
    // down rather than buffered without end.
    if (_overflow.empty())
        TcpSocket::OnRead();
    // Runs even when the read was skipped, because this is what drains the overflow and lets a
    // later poll read again.
    ProcessIncoming();
}

// The bytes are copied, so the caller's buffer need not outlive the call. Appending at the back
// keeps the chunks in arrival order.
void ClientSocket::OnReadOverflow(const char* bytes, size_t length)
{
    MES chunk;
    chunk.bytes.reset(new char[length]);
    std::memcpy(chunk.bytes.get(), bytes, length);
    chunk.length = length;
    _overflow.push_back(std::move(chunk));
}

void ClientSocket::ProcessIncoming()
{
    for (;;) {
        // Asked again before each frame, since the delivery just made may have used up the poll's
        // budget or marked the socket for closing. The loop uses the socket after each delivery,
        // so a listener must not delete it from a callback; GameSession parks it until the poll
        // returns.
        if (CloseAndDelete() || !_listener->wantsFrames())
            return;
        bool progressed = false;
        if (_pendingLength == 0 && _input.GetLength() >= kHeaderLength) {
            _input.Read(reinterpret_cast<char*>(_header), kHeaderLength);
            // Little-endian: bytes 0C 10 give 0x100C = 4108, the largest length accepted, while 0D
            // 10 gives 4109 and ends the connection.
            const unsigned int length = _header[0] | (_header[1] << 8);
            if (length < kHeaderLength || length > kMaxFrameLength) {
                // Not a frame of this protocol: nothing after it can be trusted.
                ClearIOBuf();
                // Set before the event is raised, so a nested call to ProcessIncoming returns at
                // its first check.
                SetCloseAndDelete(true);
                SetFlushBeforeClose(false);
                OnDisconnect(2, EPROTO);
                return;
            }
            _pendingLength = static_cast<uint16_t>(length - kHeaderLength);
            _opcode = _header[2] | (_header[3] << 8);
            if (_pendingLength == 0) {
                // An empty payload is delivered at once.
                char frame[kHeaderLength + 1] = {0};
                frame[0] = static_cast<char>(kHeaderLength);
                frame[2] = static_cast<char>(_opcode & 0xFF);
                frame[3] = static_cast<char>(_opcode >> 8);
                OnPackage(frame, static_cast<int>(kHeaderLength));
                continue;
            }
        }
        // A payload is taken out whole or not at all. At most 4,104 bytes are awaited and the
        // buffer holds 65,536, so waiting for the rest cannot fill it up.
        if (_pendingLength > 0 && _input.GetLength() >= _pendingLength) {
            const size_t total = _pendingLength + kHeaderLength;
            char onStack[3800];
            std::unique_ptr<char[]> onHeap;
            char* frame = onStack;
            // The array must hold total + 1 bytes for the closing zero: a total of 3792 still uses
            // the stack, 3793 goes to the heap.
            if (total >= 3793) {
                onHeap.reset(new char[total + 4]);
                frame = onHeap.get();
            }
            frame[0] = static_cast<char>(total & 0xFF);
            frame[1] = static_cast<char>((total >> 8) & 0xFF);
            frame[2] = static_cast<char>(_opcode & 0xFF);
            frame[3] = static_cast<char>((_opcode >> 8) & 0xFF);
            _input.Read(frame + kHeaderLength, _pendingLength);
            frame[total] = 0;
            // Cleared before delivery, so a receiver that polls again or closes the socket finds
            // the stream at a frame boundary.
            _pendingLength = 0;
            OnPackage(frame, static_cast<int>(total));
            continue;
        }
        // Move overflow chunks in as room allows.
        while (!_overflow.empty() && _input.Space() > 0) {
            MES& chunk = _overflow.front();
            const size_t left = chunk.length - chunk.offset;
            const size_t take = left < _input.Space() ? left : _input.Space();
            _input.Write(chunk.bytes.get() + chunk.offset, take);
            chunk.offset += take;
            progressed = true;
            if (chunk.offset == chunk.length)
                _overflow.pop_front();
        }
        // No frame was complete and no chunk moved, so only new bytes from the system can help.
        if (!progressed)
            return;
    }
}

void ClientSocket::OnPackage(char* frame, int size)
{
    if (!frame || size == 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame);
    const uint16_t opcode = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    // Taken from the frame's own header, not from size; an empty frame gives 4 - 4 = 0. The opcode
    // goes up with its flag bits still in it.
    const int length = (bytes[0] | (bytes[1] << 8)) - 4;
    _listener->onPackage(opcode, frame + 4, length);
}

void ClientSocket::OnConnect()
{
    SetRetryClientConnect(false);
    SetCallOnConnect(false);
    _listener->onConnected();
}

void ClientSocket::OnConnectFailed()
{
    // Keeps the socket alive for another attempt; the listener is not told.
    SetRetryClientConnect(true);
    SetCloseAndDelete(false);
}

void ClientSocket::OnConnectTimeout()
{
    TcpSocket::OnConnectTimeout();
    _listener->connectTimeOut();
}

void ClientSocket::OnDisconnect(short info, int code)
{
    _listener->disconnect(info, code);
}

void ClientSocket::OnException()
{
    _listener->connectException();
    Socket::OnException();
}
