/*
 * Sends and receives UDP datagrams over a non-blocking IPv4 socket that Bind or SendToBuf makes on
 * first use. Bind walks a range of ports and records the one it got in _port. SendBuf and Send
 * need a connected socket, while SendTo and SendToBuf take a destination with each call. OnRead
 * hands datagrams to OnRawData, with a receive time when timestamps are on.
 */
#include "net/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

#include "net/ISocketHandler.h"
#include "net/Ipv4Address.h"
#include "net/SocketException.h"
#include "net/SocketUtility.h"

namespace SocketBasic {

UdpSocket::UdpSocket(ISocketHandler& handler, size_t receiveBufferSize, int extraReads)
    : Socket(handler), _receiveBuffer(receiveBufferSize), _extraReads(extraReads)
{
}

// Failure comes as an exception from CreateSocket, never as false; Bind lets it through and
// SendToBuf drops the datagram.
bool UdpSocket::CreateIfNeeded()
{
    if (GetSocket() != -1)
        return true;
    const int made = CreateSocket(AF_INET, SOCK_DGRAM, "udp");
    Attach(made);
    SetNonblocking(true, made);
    return true;
}

int UdpSocket::Bind(SocketAddress& address, int range)
{
    CreateIfNeeded();
    // Works on a copy, so the caller's address keeps its port. With port 5000 and a range of 2,
    // the ports tried are 5000, 5001 and 5002.
    std::unique_ptr<SocketAddress> trying = address.GetCopy();
    int result = bind(GetSocket(), *trying, *trying);
    int left = range;
    while (result == -1 && left-- > 0) {
        trying->SetPort(static_cast<unsigned short>(trying->GetPort() + 1));
        result = bind(GetSocket(), *trying, *trying);
    }
    if (result == -1) {
        Handler().LogError(this, "bind", errno, strerror(errno), LOG_LEVEL_FATAL);
        SetCloseAndDelete();
        throw Exception("bind() failed for UdpSocket, port:range: " + Utility::l2string(trying->GetPort()) + ":" +
                        Utility::l2string(range));
    }
    // Binding to port 0 lets the system choose, so the port really in use is read back from the
    // socket.
    struct sockaddr_in bound;
    socklen_t length = sizeof bound;
    if (getsockname(GetSocket(), reinterpret_cast<struct sockaddr*>(&bound), &length) == 0)
        _port = ntohs(bound.sin_port);
    else
        _port = trying->GetPort();
    _bound = true;
    return 0;
}

int UdpSocket::Bind(const std::string& host, unsigned short& port, int range)
{
    Ipv4Address address(host, port);
    // An invalid host returns -1 and leaves port as it was, while a failed bind throws from the
    // call below.
    if (!address.IsValid()) {
        SetCloseAndDelete();
        return -1;
    }
    const int result = Bind(address, range);
    port = _port;
    return result;
}

void UdpSocket::SendToBuf(const std::string& host, unsigned short port, const char* bytes, int length, int flags)
{
    Ipv4Address address(host, port);
    if (address.IsValid())
        SendToBuf(address, bytes, length, flags);
}

void UdpSocket::SendToBuf(SocketAddress& address, const char* bytes, int length, int flags)
{
    try {
        CreateIfNeeded();
    } catch (const Exception&) {
        return;
    }
    // Set only when sendto is reached, so after an invalid address or a failed creation it still
    // holds the earlier result.
    _lastSizeWritten = static_cast<int>(
        sendto(GetSocket(), bytes, static_cast<size_t>(length), flags | MSG_NOSIGNAL, address, address));
    if (_lastSizeWritten == -1)
        Handler().LogError(this, "sendto", errno, strerror(errno), LOG_LEVEL_ERROR);
}

void UdpSocket::SendTo(const std::string& host, unsigned short port, const std::string& text, int flags)
{
    SendToBuf(host, port, text.data(), static_cast<int>(text.size()), flags);
}

void UdpSocket::SendBuf(const char* bytes, size_t length, int flags)
{
    if (!IsConnected()) {
        Handler().LogError(this, "SendBuf", 0, "not connected", LOG_LEVEL_ERROR);
        return;
    }
    _lastSizeWritten = static_cast<int>(send(GetSocket(), bytes, length, flags | MSG_NOSIGNAL));
    if (_lastSizeWritten == -1)
        Handler().LogError(this, "send", errno, strerror(errno), LOG_LEVEL_ERROR);
}

void UdpSocket::Send(const std::string& text, int flags)
{
    SendBuf(text.data(), text.size(), flags);
}

void UdpSocket::OnRead()
{
    struct sockaddr_in from;
    socklen_t fromLength = sizeof from;
    // Timestamp mode takes one datagram per call and does not use _extraReads.
    if (_timestamps) {
        const ssize_t got = recvfrom(GetSocket(), _receiveBuffer.data(), _receiveBuffer.size(), 0,
                                     reinterpret_cast<struct sockaddr*>(&from), &fromLength);
        if (got >= 0) {
            struct timeval now;
            Utility::GetTime(&now);
            OnRawData(_receiveBuffer.data(), static_cast<size_t>(got), reinterpret_cast<struct sockaddr*>(&from),
                      fromLength, &now);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Handler().LogError(this, "recvfrom", errno, strerror(errno), LOG_LEVEL_ERROR);
        }
        return;
    }
    // Extra reads come on top of the first: a value of 2 allows three datagrams per call, and an
    // empty socket ends the loop sooner.
    int extra = _extraReads;
    for (;;) {
        // recvfrom overwrites the length with the size of the sender's address, so it is set again
        // before each read.
        fromLength = sizeof from;
        const ssize_t got = recvfrom(GetSocket(), _receiveBuffer.data(), _receiveBuffer.size(), 0,
                                     reinterpret_cast<struct sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Handler().LogError(this, "recvfrom", errno, strerror(errno), LOG_LEVEL_ERROR);
            return;
        }
        if (fromLength != sizeof(struct sockaddr_in))
            Handler().LogError(this, "recvfrom", 0, "unexpected address struct size", LOG_LEVEL_WARNING);
        else
            OnRawData(_receiveBuffer.data(), static_cast<size_t>(got), reinterpret_cast<struct sockaddr*>(&from),
                      fromLength);
        if (extra-- <= 0)
            return;
    }
}

} // namespace SocketBasic
