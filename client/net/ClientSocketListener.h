#pragma once

#include <cstdint>

// What a ClientSocket hands upward: each complete frame's payload and the connection's events.
// The socket knows only this; the game session implements it and gives itself to the sockets it
// makes.
class ClientSocketListener
{
public:
    virtual ~ClientSocketListener() = default;

    // A frame's opcode as it came and its payload (length bytes after the header).
    virtual void onPackage(unsigned short opcode, const char* data, int32_t length) = 0;
    // False once this poll has done its share of work: the socket keeps the rest for the next.
    virtual bool wantsFrames() const { return true; }
    virtual void onConnected() = 0;
    virtual void connectTimeOut() = 0;
    virtual void disconnect(short reason, int code) = 0;
    virtual void connectException() = 0;
};
