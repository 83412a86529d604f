#pragma once

class ProtocolUtils;
class TransMsg;

// Where the game networking delivers what its layer cannot act on: the connection's events, the
// replies of the HTTP messaging and the opcode receivers' delay notices. The layers above
// implement it and the application installs theirs at start-up; with none installed these are
// dropped.
class NetEventHandler
{
public:
    virtual ~NetEventHandler() = default;

    // A connection event of the game session; the body is the event as "net_event" carries it.
    virtual void onConnectionEvent(const TransMsg& body) = 0;
    // An HTTP reply under its tag, or a failure under "NET_ERROR".
    virtual void onHttpMessage(const ProtocolUtils& body) = 0;
    // Replies to the opcode are late ("NET_OPCODE_DELAYING_BEGIN") or all in
    // ("NET_OPCODE_DELAYING_END").
    virtual void onOpcodeDelaying(const char* name, unsigned short opcode) = 0;

    // Not owned; null removes it.
    static void install(NetEventHandler* handler);
    static NetEventHandler* installed();
};
