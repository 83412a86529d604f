#pragma once

#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

#include "net/Socket.h"

namespace SocketBasic {

class SocketAddress;

// A datagram socket; the threaded mode's reactors use one to wake themselves.
class UdpSocket : public Socket
{
public:
    UdpSocket(ISocketHandler& handler, size_t receiveBufferSize = 16384, int extraReads = 0);
    ~UdpSocket() override = default;

    // Retries the next port while binding fails and range attempts remain; throws Exception when
    // it never binds.
    int Bind(SocketAddress& address, int range = 1);
    // -1 when the host does not resolve; otherwise binds and writes the bound port back.
    int Bind(const std::string& host, unsigned short& port, int range = 1);

    void SendToBuf(const std::string& host, unsigned short port, const char* bytes, int length, int flags = 0);
    void SendToBuf(SocketAddress& address, const char* bytes, int length, int flags = 0);
    void SendTo(const std::string& host, unsigned short port, const std::string& text, int flags = 0);
    void SendBuf(const char* bytes, size_t length, int flags = 0) override;
    void Send(const std::string& text, int flags = 0) override;

    void OnRead() override;
    void OnOptions(int, int, int, int) override {}
    virtual void OnRawData(const char* bytes, size_t length, struct sockaddr* from, socklen_t fromLength)
    {
        (void)bytes, (void)length, (void)from, (void)fromLength;
    }
    virtual void OnRawData(const char* bytes, size_t length, struct sockaddr* from, socklen_t fromLength,
                           struct timeval* when)
    {
        (void)bytes, (void)length, (void)from, (void)fromLength, (void)when;
    }

    unsigned short GetPort() override { return _port; }
    bool IsBound() const { return _bound; }
    int GetLastSizeWritten() const { return _lastSizeWritten; }
    void SetTimestamp(bool on = true) { _timestamps = on; }

private:
    bool CreateIfNeeded();

    std::vector<char> _receiveBuffer;
    bool _bound = false;
    unsigned short _port = 0;
    int _lastSizeWritten = 0;
    int _extraReads;
    bool _timestamps = false;
};

} // namespace SocketBasic
