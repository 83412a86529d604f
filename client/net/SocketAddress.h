/*
 * Lets socket code work with an address without knowing its family: the two conversion operators
 * supply the pointer and length pair that system calls such as bind and connect take, and GetCopy
 * hands the caller a copy it owns.
 */
#pragma once

#include <memory>
#include <string>
#include <sys/socket.h>

namespace SocketBasic {

// A socket address of some family.
class SocketAddress
{
public:
    virtual ~SocketAddress() = default;

    virtual operator struct sockaddr *() = 0;
    virtual operator socklen_t() = 0;
    virtual bool operator==(SocketAddress& other) = 0;
    virtual void SetPort(unsigned short port) = 0;
    virtual unsigned short GetPort() = 0;
    virtual void SetAddress(struct sockaddr* address) = 0;
    virtual std::string Convert(bool includePort) = 0;
    virtual std::string Reverse() = 0;
    virtual int GetFamily() = 0;
    virtual bool IsValid() = 0;
    virtual std::unique_ptr<SocketAddress> GetCopy() = 0;
};

} // namespace SocketBasic
