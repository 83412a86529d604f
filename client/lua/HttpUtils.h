#pragma once

// What scripts do with HTTP messages, by tag, through the facade "AppMvc" and its "net_recv"
// command. Without that command (or its facade) nothing is registered and nothing is found.
class HttpUtils
{
public:
    // Sends "net_send" with a body of the tag and the text; nothing for an empty tag.
    static void sendNetData(const char* tag, const char* body);
    // Offers the tag a receiver that calls the named Lua global; nothing for an empty tag. A tag
    // that has a receiver keeps it.
    static void registerNetRecvScriptCallback(const char* tag, const char* functionName);
    // The same with a Lua handler id, which is released when the receiver is not kept.
    static void registerNetRecvScriptHandler(const char* tag, int handler);
    static bool isRegistedProtocol(const char* tag);
    static void unregisterProtocolCallback(const char* tag);
};
