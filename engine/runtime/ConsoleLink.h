#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "runtime/Console.h"

namespace kite {

class Scheduler;

// Shared by the console, its thread and the functions it queues for the main thread, which
// may outlive the console. The open client sockets live here so that the main thread writes
// only to a socket that is still the same client's.
struct Console::Link
{
    std::mutex mutex;
    std::set<int> clients;
    // Where work for the main thread goes; retained, changed on the main thread only.
    Scheduler* scheduler = nullptr;
    // Director commands waiting for the next tick.
    std::vector<std::function<void()>> tickWork;

    // The engine facts the console's own replies read, copied on the main thread.
    bool hasDirector = false;
    bool displayStats = false;
    int projection = -1;
    float winWidth = 0, winHeight = 0;
    float pixelWidth = 0, pixelHeight = 0;
    float designWidth = 0, designHeight = 0;
    int resolutionPolicy = 5;
    float visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;

    // Main thread: copies the facts from the director.
    void refreshFacts();
    // Main thread: sends to fd only while it is still an open client; nothing otherwise.
    void sendToClient(int fd, const std::string& text);
};

namespace console_detail {
// Sends every byte unless the peer fails; never raises SIGPIPE.
void sendAll(int fd, const char* data, size_t length);
inline void sendAll(int fd, const std::string& text)
{
    sendAll(fd, text.data(), text.size());
}
// printf into the console's 16,386-byte buffer; longer results are cut.
std::string format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Reads up to maxLength bytes one at a time, stopping after a line feed, which is stored but
// not counted. An interrupted read uses up one place. Returns the count, or -1 on a read error.
int readLine(int fd, char* buffer, int maxLength);
} // namespace console_detail

} // namespace kite
