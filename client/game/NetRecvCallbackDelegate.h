#pragma once

#include <functional>
#include <string>

class ProtocolUtils;

// Who receives the HTTP replies of one tag: a native callback, else a Lua global function, else a
// Lua handler (owned: removed from the Lua engine when replaced or destroyed).
class NetRecvCallbackDelegate
{
public:
    using Callback = std::function<void(const char* tag, const char* data, unsigned int length, unsigned char code)>;

    NetRecvCallbackDelegate() = default;
    NetRecvCallbackDelegate(const NetRecvCallbackDelegate&) = delete;
    NetRecvCallbackDelegate& operator=(const NetRecvCallbackDelegate&) = delete;
    ~NetRecvCallbackDelegate();

    // Runs the first receiver that is set; nothing for a null body.
    void excute(const ProtocolUtils* body);
    void unregisterScriptHandler();

    Callback callback;
    std::string functionName;
    int handler = 0;
};
