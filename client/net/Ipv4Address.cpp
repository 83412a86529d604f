/*
 * Keeps an IPv4 endpoint in a sockaddr_in that can be passed straight to the socket calls. Port
 * and address stay in network byte order inside; the port is converted on its way in and out.
 * Names are resolved, and addresses turned back into text, through Utility.
 */
#include "net/Ipv4Address.h"

#include <arpa/inet.h>
#include <cstring>

#include "net/SocketUtility.h"

namespace SocketBasic {

Ipv4Address::Ipv4Address(unsigned short port) : Ipv4Address(static_cast<uint32_t>(INADDR_ANY), port) {}

// ip is stored untouched while port is converted: 8080 = 0x1F90 is stored as bytes 1F 90.
Ipv4Address::Ipv4Address(uint32_t ip, unsigned short port) : _valid(true)
{
    std::memset(&_address, 0, sizeof _address);
    _address.sin_family = AF_INET;
    _address.sin_port = htons(port);
    _address.sin_addr.s_addr = ip;
}

Ipv4Address::Ipv4Address(const std::string& host, unsigned short port)
{
    std::memset(&_address, 0, sizeof _address);
    _address.sin_family = AF_INET;
    struct sockaddr_in found;
    if (Utility::u2ip(host, found)) {
        _address.sin_addr = found.sin_addr;
        _valid = true;
    }
    _address.sin_port = htons(port);
}

Ipv4Address::Ipv4Address(const struct sockaddr_in& address) : _address(address), _valid(address.sin_family == AF_INET)
{
}

Ipv4Address::operator struct sockaddr *()
{
    return reinterpret_cast<struct sockaddr*>(&_address);
}
Ipv4Address::operator socklen_t()
{
    return sizeof(struct sockaddr_in);
}

bool Ipv4Address::operator==(SocketAddress& other)
{
    // Family and size come first, because the cast below is right only for a sockaddr_in.
    if (other.GetFamily() != GetFamily() || static_cast<socklen_t>(other) != sizeof(struct sockaddr_in))
        return false;
    const auto* theirs = reinterpret_cast<const struct sockaddr_in*>(static_cast<struct sockaddr*>(other));
    return theirs->sin_port == _address.sin_port && theirs->sin_addr.s_addr == _address.sin_addr.s_addr;
}

void Ipv4Address::SetPort(unsigned short port)
{
    _address.sin_port = htons(port);
}
unsigned short Ipv4Address::GetPort()
{
    return ntohs(_address.sin_port);
}

void Ipv4Address::SetAddress(struct sockaddr* address)
{
    // Copies a full sockaddr_in before the family is looked at, so the argument must be non-null
    // and at least that large.
    std::memcpy(&_address, address, sizeof _address);
    _valid = _address.sin_family == AF_INET;
}

std::string Ipv4Address::Convert(bool includePort)
{
    std::string host;
    Utility::reverse(*this, *this, host, Utility::NI_NUMERICHOST_FLAG);
    if (includePort)
        host += ":" + Utility::l2string(GetPort());
    return host;
}

std::string Ipv4Address::Reverse()
{
    std::string host;
    Utility::reverse(*this, *this, host);
    return host;
}

int Ipv4Address::GetFamily()
{
    return _address.sin_family;
}
bool Ipv4Address::IsValid()
{
    return _valid;
}

std::unique_ptr<SocketAddress> Ipv4Address::GetCopy()
{
    return std::make_unique<Ipv4Address>(_address);
}

} // namespace SocketBasic
