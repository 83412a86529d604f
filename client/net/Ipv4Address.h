/*
 * Declares the IPv4 form of SocketAddress, whose conversion operators let one object serve as both
 * the pointer and the length argument of a socket call.
 */
#pragma once

#include <netinet/in.h>

#include "net/SocketAddress.h"

namespace SocketBasic {

class Ipv4Address : public SocketAddress
{
public:
    // 0.0.0.0 on the port.
    explicit Ipv4Address(unsigned short port = 0);
    // ip in network byte order.
    Ipv4Address(uint32_t ip, unsigned short port);
    // Valid only when the host resolves.
    Ipv4Address(const std::string& host, unsigned short port);
    explicit Ipv4Address(const struct sockaddr_in& address);

    // Points into this object: it is valid only while the object lives, and writing through it
    // changes the address.
    operator struct sockaddr *() override;
    operator socklen_t() override;
    bool operator==(SocketAddress& other) override;
    void SetPort(unsigned short port) override;
    unsigned short GetPort() override;
    void SetAddress(struct sockaddr* address) override;
    std::string Convert(bool includePort) override;
    std::string Reverse() override;
    int GetFamily() override;
    bool IsValid() override;
    std::unique_ptr<SocketAddress> GetCopy() override;

private:
    struct sockaddr_in _address;
    // Set by the constructors and SetAddress; changing the port leaves it alone.
    bool _valid = false;
};

} // namespace SocketBasic
