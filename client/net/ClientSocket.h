#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "net/TcpSocket.h"

class ClientSocketListener;

// The game connection's socket: 10 s timeouts with endless reconnects, the byte stream cut into
// frames (u16 length with the header, u16 opcode, payload), and its events passed to its listener
// (the session).
class ClientSocket : public SocketBasic::TcpSocket
{
public:
    // One received chunk that did not fit into the input buffer yet.
    struct MES
    {
        std::unique_ptr<char[]> bytes;
        size_t length = 0;
        size_t offset = 0;
    };

    static constexpr size_t kInputCapacity = 65536;
    // The largest frame either side may send: 4,104 payload bytes and the header.
    static constexpr unsigned int kMaxFrameLength = 4108;
    static constexpr unsigned int kHeaderLength = 4;

    // The listener must outlive the socket.
    ClientSocket(SocketBasic::ISocketHandler& handler, ClientSocketListener& listener);
    ~ClientSocket() override;

    // Drops buffered input, queued output, overflow chunks and a frame in progress.
    void ClearIOBuf();
    int Close() override;
    void OnRead() override;
    void OnReadOverflow(const char* bytes, size_t length) override;
    // Delivers every complete frame, in arrival order. A header announcing less than a header or
    // more than the largest frame ends the connection as a receive error (EPROTO).
    void ProcessIncoming();
    // Hands one frame to the listener.
    virtual void OnPackage(char* frame, int size);

    void OnConnect() override;
    void OnConnectFailed() override;
    void OnConnectTimeout() override;
    void OnDisconnect(short info, int code) override;
    using SocketBasic::TcpSocket::OnDisconnect;
    void OnException() override;

    // The frame in progress: payload bytes still expected (0: none) and its opcode.
    uint16_t PendingLength() const { return _pendingLength; }
    size_t OverflowCount() const { return _overflow.size(); }
    size_t Buffered() const { return _input.GetLength(); }

private:
    ClientSocketListener* _listener;
    unsigned char _header[4] = {0, 0, 0, 0};
    uint16_t _pendingLength = 0;
    uint32_t _opcode = 0;
    std::list<MES> _overflow;
};
