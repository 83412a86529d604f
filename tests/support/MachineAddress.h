#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>

namespace kite::test {

// An IPv4 address of this machine outside the loopback range, on an interface that is up; empty
// when it has none. A connection to it stays on this machine.
inline std::string nonLoopbackAddress()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return std::string();
    std::string found;
    for (const ifaddrs* it = interfaces; it && found.empty(); it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP) ||
            (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127 || address.s_addr == htonl(INADDR_ANY))
            continue;
        char text[INET_ADDRSTRLEN] = {0};
        if (inet_ntop(AF_INET, &address, text, sizeof text))
            found = text;
    }
    freeifaddrs(interfaces);
    return found;
}

} // namespace kite::test
