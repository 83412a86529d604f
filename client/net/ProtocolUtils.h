#pragma once

#include <cstdint>
#include <string>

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

    // The tag becomes a copy that the body keeps (scripts build bodies from short-lived texts).
    void setTag(const char* tag)
    {
        _tagCopy = tag ? tag : "";
        proTag = tag ? _tagCopy.c_str() : nullptr;
    }
    // The bytes are not copied: they must outlive the body's use.
    void setData(const char* data) { pData = data; }

    const char* proTag = nullptr;
    const char* pData = nullptr;
    uint32_t uLen = 0;
    uint8_t errCode = 0;

private:
    std::string _tagCopy;
};
