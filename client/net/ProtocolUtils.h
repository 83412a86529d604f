#pragma once

#include <cstdint>

#include "base/Ref.h"

// The body of "net_recv", "net_send" and "catch_broadcast": a tag and bytes it does not own.
// Senders build it on the stack for one synchronous notification.
class ProtocolUtils : public kite::Ref
{
public:
    ProtocolUtils() = default;
    ProtocolUtils(const char* tag, const char* data, uint32_t length, uint8_t code = 0)
        : proTag(tag), pData(data), uLen(length), errCode(code)
    {
    }
    ~ProtocolUtils() override = default;

    const char* proTag = nullptr;
    const char* pData = nullptr;
    uint32_t uLen = 0;
    uint8_t errCode = 0;
};
