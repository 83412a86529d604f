#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "mvc/patterns/Proxy.h"

// Server broadcasts queued until the broadcast bar takes them out, first in first out.
class BroadcastProxy : public Mvc::Patterns::Proxy
{
public:
    static constexpr const char* BROADCAST_PROXY = "broadcast_proxy";

    struct BroUtils
    {
        std::string tag;
        // Exactly len bytes, zero bytes included.
        std::string data;
        std::uint32_t len = 0;
        std::uint8_t code = 0;
    };

    explicit BroadcastProxy(const std::string& proxyName = BROADCAST_PROXY, const void* data = nullptr);

    // Queues copies of the tag and of len bytes of data.
    void catchBroadcast(const char* tag, const char* data, std::uint32_t len, std::uint8_t code);
    bool isBroadcastEmpty() const { return _queue.empty(); }
    // The oldest queued broadcast, taken out of the queue; null when it is empty. The pointer
    // stays valid until the next pop.
    const BroUtils* popBroadcast();

private:
    std::deque<BroUtils> _queue;
    BroUtils _current;
};
