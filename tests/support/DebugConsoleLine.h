#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kite::test {

// Sends one line to the debug console on 127.0.0.1:port; false when it cannot connect.
inline bool sendConsoleLine(int port, const std::string& line)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    // The connection stays until the console has run the line: its prompt comes on connecting and
    // again after the command, however long a busy machine takes (the bound only ends a hang).
    if (sent) {
        timeval patience{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        std::string answer;
        char buffer[256];
        int prompts = 0;
        while (prompts < 2) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(got));
            prompts = 0;
            for (size_t at = answer.find("> "); at != std::string::npos; at = answer.find("> ", at + 2))
                ++prompts;
        }
        sent = prompts >= 2;
    }
    if (fd >= 0)
        ::close(fd);
    return sent;
}

} // namespace kite::test
