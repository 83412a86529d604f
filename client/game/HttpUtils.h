#pragma once

class NetRecvCommand;

// What scripts do with HTTP messages, by tag: receivers in the table of the facade's "net_recv"
// command, and messages out through "net_send". A null or empty tag, or a missing command, is
// ignored without a word.
class HttpUtils
{
public:
    // Raises "net_send" with the tag and the body text.
    static void sendNetData(const char* tag, const char* body);
    static bool isRegistedProtocol(const char* tag);
    // A receiver calling the named Lua global function. The command keeps the first receiver of a
    // tag; a later one is discarded.
    static void registerNetRecvScriptCallback(const char* tag, const char* name);
    // A receiver owning the handler id (an empty tag is accepted). A discarded receiver releases
    // the id at once.
    static void registerNetRecvScriptHandler(const char* tag, int handler);
    static void unregisterProtocolCallback(const char* tag);

    // The facade's "net_recv" command; null when it has none or one of another class.
    static NetRecvCommand* recvCommand();
};
