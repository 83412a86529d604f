#pragma once

#include <string>

#include "mvc/patterns/Proxy.h"

// Relays HTTP replies: setData sends "net_recv" with the given body and keeps nothing.
class NetDataProxy : public Mvc::Patterns::Proxy
{
public:
    static constexpr const char* NET_DATA_PROXY = "net_data_proxy";

    explicit NetDataProxy(const std::string& proxyName = NET_DATA_PROXY, const void* data = nullptr);

    void setData(const void* body) override;
    // Always null: bodies pass through.
    const void* getData() const override { return nullptr; }
};
