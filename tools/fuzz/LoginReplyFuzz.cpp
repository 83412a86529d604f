// Replies of the channel login check: the first two bytes pick the HTTP status, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/LoginVerifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const long status = 100 + (data[0] | (data[1] << 8)) % 500;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    const LoginVerdict verdict = LoginVerifier::judgeReply(status, body, "u-1");
    if (verdict.accepted && (status < 200 || status > 299))
        __builtin_trap();
    return 0;
}
