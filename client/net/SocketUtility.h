#pragma once

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace SocketBasic {

// Address and time helpers of the socket library.
class Utility
{
public:
    static constexpr int NI_NUMERICHOST_FLAG = 2;
    static constexpr int AI_NUMERICHOST_FLAG = 4;

    static std::string l2string(long value);
    // Not empty, exactly three dots, otherwise decimal digits only.
    static bool isipv4(const std::string& text);
    // A dotted text (or flags 4) is parsed without a lookup; anything else is looked up, blocking.
    static bool u2ip(const std::string& host, struct sockaddr_in& address, int flags = 0);
    // The address in network byte order.
    static bool u2ip(const std::string& host, unsigned long& address);
    static bool reverse(struct sockaddr* address, socklen_t length, std::string& host, int flags = 0);
    static bool reverse(struct sockaddr* address, socklen_t length, std::string& host, std::string& service,
                        int flags = 0);
    static void GetTime(struct timeval* now);
    static void Sleep(int milliseconds);
    static const std::string Stack() { return "Not available"; }
};

// Splits a text into words at blanks and the given separators.
class Parse
{
public:
    Parse(const std::string& text, const std::string& separators);
    std::string getword();
    long getvalue();

private:
    bool isSeparator(char c) const;

    std::string _text;
    std::string _separators;
    size_t _position = 0;
};

} // namespace SocketBasic
