#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/ClientSocketListener.h"

namespace kite {
class EventListenerCustom;
} // namespace kite

namespace SocketBasic {
class SocketHandler;
}

class ClientSocket;
class NetCallbackDelegate;
class TransMsg;

// The game's TCP connection: connects, polls once per frame on the main thread, frames and
// compresses what it sends, inflates and delivers what arrives to the receivers of its opcode,
// and reports connection events to the installed NetEventHandler.
class GameSession : public ClientSocketListener
{
public:
    static constexpr unsigned short kDeflateBit = 0x2000;
    static constexpr unsigned short kCompressedBit = 0x8000;
    static constexpr int kMaxPayload = 4104;
    // A compressed payload that would inflate past this is dropped.
    static constexpr size_t kMaxInflated = 1 << 20;
    // Bytes one poll may inflate; frames after that wait for the next poll, in order.
    static constexpr size_t kInflateBudgetPerPoll = 2 * kMaxInflated;

    static GameSession* getInstance();
    static void destroyInstance();

    // Replaces the socket and connects; waits up to 1 s for the connection. From inside a poll
    // (a receiver or an event) it does not wait: the next poll completes the connection. The
    // session's own after-update listener, which polls, replaces the one it added before; other
    // listeners of that event stay.
    bool connectServer(const std::string& host, int port);
    // Closes and drops the socket, raising the disconnect event with reason -1.
    void discardConnect();
    // The poll: handles whatever the socket has ready without waiting.
    void updateSession();
    // Frames and sends; a payload over kMaxPayload is refused (false, nothing sent or started).
    bool sendData(unsigned short opcode, unsigned short second, const TransMsg& message);
    void onPackage(unsigned short opcode, const char* data, int32_t length) override;
    bool wantsFrames() const override;
    // Bytes inflated since the current or last poll began.
    size_t inflatedThisPoll() const { return _inflatedThisPoll; }

    void onConnected() override;
    void connectTimeOut() override;
    void disconnect(short reason, int code) override;
    void connectException() override;

    // The session owns the record; one already stored under the key is destroyed.
    void registerProtocolCallback(unsigned short opcode, NetCallbackDelegate* record);
    void unregisterProtocolCallback(unsigned short opcode);
    NetCallbackDelegate* findRegisterProtocolCallback(unsigned short opcode) const;
    bool isExistProtocol(unsigned short opcode) const;
    void clear();

    ClientSocket* getSocket() const { return _socket; }
    SocketBasic::SocketHandler* getReactor() const { return _reactor; }
    unsigned short getMaxOpcode() const { return _maxOpcode; }
    // The after-update listener that polls, from the last connectServer; null before one.
    kite::EventListenerCustom* getPollListener() const { return _pollListener; }

    static GameSession* _sgSession;

private:
    GameSession() = default;
    ~GameSession() override;

    // Drops the socket; while a poll runs it is only closed, and deleted when the poll returns.
    void releaseSocket();
    void select(long sec, long usec);
    void raiseEvent(const TransMsg& body);
    // Takes the poll listener out of the director's dispatcher, when it is still there.
    void removePollListener();

    SocketBasic::SocketHandler* _reactor = nullptr;
    ClientSocket* _socket = nullptr;
    std::map<unsigned short, NetCallbackDelegate*> _receivers;
    unsigned short _maxOpcode = 0;
    int _polling = 0;
    size_t _inflatedThisPoll = 0;
    std::vector<ClientSocket*> _released;
    // Retained, so that it is the same listener that is removed, whatever the dispatcher did.
    kite::EventListenerCustom* _pollListener = nullptr;
};
