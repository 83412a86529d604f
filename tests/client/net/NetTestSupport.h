#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/mvc/MvcTestSupport.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/FacadeNetEventHandler.h"
#include "mvc/patterns/Facade.h"
#include "net/NetEventHandler.h"
#include "net/ProtocolUtils.h"

namespace kite::test {

// One "net_recv" as it reached the facade: the tag and a copy of the bytes.
struct NetRecvSeen
{
    std::string tag;
    std::string data;
    uint8_t code = 0;
};

// The game networking delivering to the application facade, wired as the application does it,
// for the life of the object.
class FacadeNetEvents
{
public:
    FacadeNetEvents() { NetEventHandler::install(&_handler); }
    ~FacadeNetEvents() { NetEventHandler::install(nullptr); }
    FacadeNetEvents(const FacadeNetEvents&) = delete;
    FacadeNetEvents& operator=(const FacadeNetEvents&) = delete;

private:
    FacadeNetEventHandler _handler;
};

// The application facade for one test, with a mediator that copies every "net_recv" body.
class NetRecvProbe
{
public:
    NetRecvProbe()
    {
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        _mediator = new Mvc::test::TestMediator("net-recv-probe", {CAppConsts::NET_RECV});
        _mediator->onHandle = [this](const Mvc::Interfaces::INotification& notification) {
            const auto* body = static_cast<const ProtocolUtils*>(notification.getBody());
            if (!body)
                return;
            seen.push_back({body->proTag ? body->proTag : "",
                            body->pData ? std::string(body->pData, body->uLen) : std::string(), body->errCode});
        };
        facade->registerMediator(_mediator);
    }
    ~NetRecvProbe()
    {
        delete facade->removeMediator("net-recv-probe");
        delete facade;
    }
    NetRecvProbe(const NetRecvProbe&) = delete;
    NetRecvProbe& operator=(const NetRecvProbe&) = delete;

    // The bodies seen under a tag, in order.
    std::vector<NetRecvSeen> withTag(const std::string& tag) const
    {
        std::vector<NetRecvSeen> found;
        for (const auto& s : seen)
            if (s.tag == tag)
                found.push_back(s);
        return found;
    }

    AppFacade* facade = nullptr;
    std::vector<NetRecvSeen> seen;

private:
    FacadeNetEvents _wiring;
    Mvc::test::TestMediator* _mediator = nullptr;
};

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace kite::test

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kite::test {

// A TCP peer of the test's own on 127.0.0.1: listens on a port the system picks, accepts one
// connection, and reads or writes raw bytes with bounded waits.
class RawPeer
{
public:
    RawPeer()
    {
        _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(_listener, reinterpret_cast<struct sockaddr*>(&address), length) == 0 && listen(_listener, 8) == 0 &&
            getsockname(_listener, reinterpret_cast<struct sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
    }
    ~RawPeer()
    {
        closeConnection();
        if (_listener != -1)
            close(_listener);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    int port() const { return _port; }
    int connection() const { return _connection; }

    // Accepts the next connection (closing an earlier one); false after the wait.
    bool accept(int waitMs = 5000)
    {
        struct pollfd item = {_listener, POLLIN, 0};
        if (poll(&item, 1, waitMs) != 1)
            return false;
        closeConnection();
        _connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return _connection != -1;
    }
    bool write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(_connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until `count` bytes came or the wait ran out.
    std::string read(size_t count, int waitMs = 5000)
    {
        std::string got;
        while (got.size() < count) {
            struct pollfd item = {_connection, POLLIN, 0};
            if (poll(&item, 1, waitMs) != 1)
                break;
            char chunk[65536];
            const size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
            const ssize_t n = recv(_connection, chunk, want, 0);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }
    // Closes with a reset instead of an orderly end.
    void reset()
    {
        struct linger hard = {1, 0};
        setsockopt(_connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeConnection();
    }
    void closeConnection()
    {
        if (_connection != -1)
            close(_connection);
        _connection = -1;
    }
    void stopListening()
    {
        if (_listener != -1)
            close(_listener);
        _listener = -1;
    }

private:
    int _listener = -1;
    int _connection = -1;
    int _port = 0;
};

inline std::string frameOf(uint16_t opcode, const std::string& payload, int lengthField = -1)
{
    const unsigned length =
        lengthField < 0 ? static_cast<unsigned>(payload.size() + 4) : static_cast<unsigned>(lengthField);
    std::string frame;
    frame += static_cast<char>(length & 0xFF);
    frame += static_cast<char>((length >> 8) & 0xFF);
    frame += static_cast<char>(opcode & 0xFF);
    frame += static_cast<char>(opcode >> 8);
    return frame + payload;
}

} // namespace kite::test
