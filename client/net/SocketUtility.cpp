/*
 * Converts between IPv4 addresses and text, and wraps a few time calls. u2ip turns a host into an
 * address, using Parse to split dotted text and the system resolver for names; reverse goes the
 * other way. Parse keeps a position in its own copy of the text, so successive calls return
 * successive words.
 */
#include "net/SocketUtility.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/select.h>

namespace SocketBasic {

std::string Utility::l2string(long value)
{
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return text;
}

bool Utility::isipv4(const std::string& text)
{
    if (text.empty())
        return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

// The address is zeroed first, so port and padding are 0 even when the lookup fails.
bool Utility::u2ip(const std::string& host, struct sockaddr_in& address, int flags)
{
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    if (flags == AI_NUMERICHOST_FLAG || isipv4(host)) {
        Parse parts(host, ".");
        unsigned char bytes[4];
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(parts.getvalue());
        std::memcpy(&address.sin_addr, bytes, sizeof bytes);
        return true;
    }
    // gethostbyname keeps its answer in static storage: the lookup is main-thread only, as the
    // library's users are.
    struct hostent* found = gethostbyname(host.c_str());
    // Of several addresses the first is taken.
    if (!found || found->h_addrtype != AF_INET || !found->h_addr_list || !found->h_addr_list[0])
        return false;
    std::memcpy(&address.sin_addr, found->h_addr_list[0], sizeof address.sin_addr);
    return true;
}

bool Utility::u2ip(const std::string& host, unsigned long& address)
{
    struct sockaddr_in found;
    if (!u2ip(host, found))
        return false;
    address = found.sin_addr.s_addr;
    return true;
}

bool Utility::reverse(struct sockaddr* address, socklen_t length, std::string& host, int flags)
{
    std::string service;
    return reverse(address, length, host, service, flags);
}

bool Utility::reverse(struct sockaddr* address, socklen_t length, std::string& host, std::string& service, int flags)
{
    host.clear();
    service.clear();
    // Just IPv4 is handled, and the length must match exactly; both texts are already empty when
    // this fails.
    if (!address || address->sa_family != AF_INET || length != sizeof(struct sockaddr_in))
        return false;
    const auto* in = reinterpret_cast<const struct sockaddr_in*>(address);
    if (flags == NI_NUMERICHOST_FLAG) {
        const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
        char text[32];
        snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        host = text;
        return true;
    }
    struct hostent* found = gethostbyaddr(&in->sin_addr, sizeof in->sin_addr, AF_INET);
    if (!found || !found->h_name)
        return false;
    host = found->h_name;
    return true;
}

void Utility::GetTime(struct timeval* now)
{
    gettimeofday(now, nullptr);
}

void Utility::Sleep(int milliseconds)
{
    struct timeval wait;
    wait.tv_sec = milliseconds / 1000;
    // The remainder becomes microseconds: 1500 gives 1 s and 500000 us. select without descriptors
    // then serves as a plain timer.
    wait.tv_usec = (milliseconds % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &wait);
}

Parse::Parse(const std::string& text, const std::string& separators) : _text(text), _separators(separators) {}

bool Parse::isSeparator(char c) const
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || _separators.find(c) != std::string::npos;
}

// Runs of separators count as one, and the end of the text yields an empty word: "a..b" split at
// "." gives "a", "b", then "".
std::string Parse::getword()
{
    while (_position < _text.size() && isSeparator(_text[_position]))
        ++_position;
    const size_t start = _position;
    while (_position < _text.size() && !isSeparator(_text[_position]))
        ++_position;
    return _text.substr(start, _position - start);
}

long Parse::getvalue()
{
    // atol returns 0 for an empty or non-numeric word, so the end of the text reads as 0.
    return atol(getword().c_str());
}

} // namespace SocketBasic
