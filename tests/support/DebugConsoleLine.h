#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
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
    const bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    // The console reads the line before the connection goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (fd >= 0)
        ::close(fd);
    return sent;
}

} // namespace kite::test
