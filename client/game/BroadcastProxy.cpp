/*
 * Keeps broadcasts in a deque: catchBroadcast appends a copy at the back, and popBroadcast moves
 * the front one into _current and returns its address.
 */
#include "game/BroadcastProxy.h"

#include <utility>

BroadcastProxy::BroadcastProxy(const std::string& proxyName, const void* data) : Proxy(proxyName, data) {}

void BroadcastProxy::catchBroadcast(const char* tag, const char* data, std::uint32_t len, std::uint8_t code)
{
    BroUtils broadcast;
    broadcast.tag = tag ? tag : "";
    if (data && len)
        broadcast.data.assign(data, len);
    // Taken from the stored bytes, so null data with len 5 gives 0.
    broadcast.len = static_cast<std::uint32_t>(broadcast.data.size());
    broadcast.code = code;
    _queue.push_back(std::move(broadcast));
}

const BroadcastProxy::BroUtils* BroadcastProxy::popBroadcast()
{
    if (_queue.empty())
        return nullptr;
    _current = std::move(_queue.front());
    _queue.pop_front();
    return &_current;
}
