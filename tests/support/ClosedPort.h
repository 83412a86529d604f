#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kite::test {

// A loopback port reserved for as long as this lives. Closed, it refuses connections: bound but
// never listening, so no server of a test running alongside can take it meanwhile. Silent, it
// listens and never accepts: connections are made and then never answered.
class ReservedPort
{
public:
    enum class Kind
    {
        Closed,
        Silent
    };

    explicit ReservedPort(Kind kind)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (kind == Kind::Closed || ::listen(_fd, 16) == 0) &&
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
    }
    ~ReservedPort()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    // 0 when no port could be reserved.
    int port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

struct ClosedPort : ReservedPort
{
    ClosedPort() : ReservedPort(Kind::Closed) {}
};

struct SilentPort : ReservedPort
{
    SilentPort() : ReservedPort(Kind::Silent) {}
};

// A loopback port free when asked, for a server another process opens on it (0 when none is).
inline int freePort()
{
    return ClosedPort().port();
}

} // namespace kite::test
