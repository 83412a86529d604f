#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace kite::network {

class HttpResponse;

// One transfer over libcurl on the calling thread: builds the request from the response's
// HttpRequest, runs it to the end and fills the response. Peer and host are always checked
// against the system store (or the CA file given); a failed check is a connection failure.
class HttpAsynConnection
{
public:
    struct Settings
    {
        int timeoutSeconds = 30;
        std::string caFile;          // empty: the system store
        size_t maxResponseBytes = 0; // 0: no cap
        // When given and set, the transfer stops at its next progress check (within a second).
        const std::atomic<bool>* cancel = nullptr;
    };

    // errorBuffer holds at least 256 bytes; it receives the failure text, zero-terminated.
    static void processResponse(HttpResponse* response, char* errorBuffer, const Settings& settings);
};

} // namespace kite::network
