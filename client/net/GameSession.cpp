/*
 * Runs one game connection on top of a reactor: an after-update listener calls updateSession,
 * which polls the socket, and arriving frames come back through onPackage to the receiver stored
 * for their opcode. Sending goes the other way, from a message to a frame that may be deflated.
 * Receivers and event handlers run inside the poll and may reconnect, disconnect or change the
 * receivers. The poll depth therefore decides when a dropped socket is deleted, and map entries
 * are detached or replaced before their records are destroyed.
 */
#include "net/GameSession.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "net/ClientSocket.h"
#include "net/NetCallbackDelegate.h"
#include "net/NetEventHandler.h"
#include "net/SocketHandler.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

GameSession* GameSession::_sgSession = nullptr;

// Made on first use and again after destroyInstance, so a pointer kept across that call is stale.
// There is no locking; calls belong on one thread.
GameSession* GameSession::getInstance()
{
    if (!_sgSession)
        _sgSession = new GameSession();
    return _sgSession;
}

void GameSession::destroyInstance()
{
    delete _sgSession;
    _sgSession = nullptr;
}

GameSession::~GameSession()
{
    // The listener goes first so that no later update polls through it. The sockets go before the
    // reactor because they were built on a reference to it.
    removePollListener();
    delete _socket;
    _socket = nullptr;
    for (ClientSocket* socket : _released)
        delete socket;
    _released.clear();
    delete _reactor;
    _reactor = nullptr;
    clear();
}

void GameSession::releaseSocket()
{
    if (!_socket)
        return;
    if (_polling > 0) {
        // The reactor may still be delivering to it: close now, delete once the poll returns.
        if (_socket->GetSocket() != -1)
            _socket->Close();
        _released.push_back(_socket);
    } else {
        delete _socket;
    }
    // Null in both branches, so a receiver running in the current poll no longer reaches the old
    // socket through the session.
    _socket = nullptr;
}

// Needs a reactor: connectServer makes one and updateSession checks for it. _polling counts
// nesting: a receiver that polls again raises it to 2, which neither resets the inflate budget nor
// deletes parked sockets; both belong to the outermost call.
void GameSession::select(long sec, long usec)
{
    if (++_polling == 1) {
        _inflatedThisPoll = 0;
        // Frames the last poll left waiting go first, before anything newly read.
        if (_socket)
            _socket->ProcessIncoming();
    }
    _reactor->Select(sec, usec);
    --_polling;
    if (_polling == 0 && !_released.empty()) {
        std::vector<ClientSocket*> released;
        // Swapped out first, so anything the destructors set off sees an empty list and no socket
        // is deleted twice.
        released.swap(_released);
        for (ClientSocket* socket : released)
            delete socket;
    }
}

void GameSession::removePollListener()
{
    if (!_pollListener)
        return;
    // A director made since the listener was added does not hold it: removing finds nothing.
    kite::Director* director = kite::Director::peekInstance();
    if (kite::EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr)
        dispatcher->removeEventListener(_pollListener);
    // Gives back the reference taken in connectServer, also when there is no director or
    // dispatcher to remove the listener from.
    _pollListener->release();
    _pollListener = nullptr;
}

bool GameSession::connectServer(const std::string& host, int port)
{
    if (!_reactor)
        _reactor = new SocketBasic::SocketHandler(nullptr);
    releaseSocket();
    kite::Director* director = kite::Director::getInstance();
    kite::EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    // Only its own: the after-update event has other listeners (the headless run's stop on a
    // script error among them).
    removePollListener();
    _socket = new ClientSocket(*_reactor, *this);
    // Added before Open, so a connection that outlasts the first wait is completed by later
    // updates.
    if (dispatcher) {
        _pollListener = dispatcher->addCustomEventListener(kite::Director::EVENT_AFTER_UPDATE, [](kite::EventCustom*) {
            GameSession::getInstance()->updateSession();
        });
        _pollListener->retain();
    }
    if (!_socket->Open(host, static_cast<unsigned short>(port)))
        return false;
    // False here can simply mean that the connection is still under way.
    if (_polling > 0)
        return _socket->IsConnected();
    // Kept for comparison only, as select may delete the socket it points to. A replacement is
    // allocated while the old one is still parked, so the two addresses differ.
    ClientSocket* opened = _socket;
    select(1, 0);
    // A receiver may have replaced or dropped the socket meanwhile.
    return _socket == opened && _socket && _socket->IsConnected();
}

void GameSession::discardConnect()
{
    if (!_socket)
        return;
    if (_socket->GetSocket() != -1)
        _socket->Close();
    releaseSocket();
    // Raised last, when the session holds no socket: a handler that reconnects at once keeps the
    // new one. Without a socket no event is raised.
    disconnect(-1, 0);
}

void GameSession::updateSession()
{
    if (_reactor && _reactor->GetCount() > 0)
        select(0, 0);
}

// Returns false only for an oversized payload. True means the message was accepted, not that it
// reached the peer; without a socket the frame is dropped.
bool GameSession::sendData(unsigned short opcode, unsigned short second, const TransMsg& message)
{
    (void)second;
    // This check also bounds the copy into the fixed frame array below: 4 + 4104 = 4108 bytes, the
    // receiving side's limit too.
    if (message.dataSize() > kMaxPayload) {
        kite::log("GameSession: message of opcode 0x%04x refused: %d bytes, at most %d fit a frame", opcode,
                  message.dataSize(), kMaxPayload);
        return false;
    }
    if (NetCallbackDelegate* record = findRegisterProtocolCallback(opcode))
        record->startLoading();

    char frame[4 + kMaxPayload];
    const int payload = message.dataSize();
    int length = 4 + payload;
    // The length includes the header and goes out low byte first: 300 payload bytes give 304 =
    // 0x0130, sent as 30 01.
    frame[0] = static_cast<char>(length & 0xFF);
    frame[1] = static_cast<char>((length >> 8) & 0xFF);
    frame[2] = static_cast<char>(opcode & 0xFF);
    frame[3] = static_cast<char>(opcode >> 8);
    if (payload > 0)
        std::memcpy(frame + 4, message.allData(), static_cast<size_t>(payload));

    const char* out = frame;
    char deflatedOnStack[3800];
    std::unique_ptr<char[]> deflatedOnHeap;
    if (length > 4 && (opcode & kDeflateBit)) {
        // The 256 spare bytes cover zlib's worst-case growth: for 4,104 bytes compress needs at
        // most 4,118, and 4,360 are available. From a payload of 3,533 bytes on, room reaches 3793
        // and the heap is used.
        const size_t room = static_cast<size_t>(length) + 256;
        char* deflated = deflatedOnStack;
        if (room >= 3793) {
            deflatedOnHeap.reset(new char[static_cast<size_t>(length) + 260]);
            deflated = deflatedOnHeap.get();
        }
        // Holds the available space on entry and the compressed size on return; the header's 4
        // bytes are kept out of it.
        uLongf compressedSize = room - 4;
        if (compress(reinterpret_cast<Bytef*>(deflated + 4), &compressedSize, reinterpret_cast<const Bytef*>(frame + 4),
                     static_cast<uLong>(payload)) == Z_OK &&
            compressedSize + 4 <= 0xFFFF) {
            length = static_cast<int>(compressedSize) + 4;
            deflated[0] = static_cast<char>(length & 0xFF);
            deflated[1] = static_cast<char>((length >> 8) & 0xFF);
            deflated[2] = frame[2];
            deflated[3] = frame[3];
            out = deflated;
        }
    }
    if (_socket)
        _socket->SendBuf(out, static_cast<size_t>(length), 0);
    return true;
}

void GameSession::onPackage(unsigned short opcode, const char* data, int32_t length)
{
    if (length < 0)
        return;
    const char* payload = data;
    int32_t payloadLength = length;
    std::vector<char> inflated;
    if (opcode & kCompressedBit) {
        // Receivers are stored without this bit: 0x8123 is looked up as 0x0123. A flagged payload
        // under 3 bytes has no room for a stream and is delivered as it came.
        opcode = static_cast<unsigned short>(opcode & ~kCompressedBit);
        if (length >= 3) {
            // The first two bytes go through as they are; the rest is one zlib stream.
            unsigned char* body = nullptr;
            long bodyLength = 0;
            const int result = kite::ZipUtils::inflateMemoryWithLimit(reinterpret_cast<const unsigned char*>(data + 2),
                                                                      length - 2, &body, &bodyLength, kMaxInflated);
            // A stream that failed may have inflated up to the cap first.
            _inflatedThisPoll += result == Z_OK ? static_cast<size_t>(bodyLength) : kMaxInflated;
            if (result == Z_MEM_ERROR)
                kite::log("GameSession: compressed message of opcode 0x%04x dropped: it inflates past %zu bytes",
                          opcode, kMaxInflated);
            if (result != Z_OK)
                return;
            // A 10-byte payload whose 8-byte stream inflates to 500 bytes is delivered as 502. The
            // vector is declared outside the branch because payload points into it until the
            // receiver returns.
            inflated.reserve(static_cast<size_t>(bodyLength) + 2);
            inflated.assign(data, data + 2);
            inflated.insert(inflated.end(), body, body + bodyLength);
            std::free(body);
            payload = inflated.data();
            payloadLength = static_cast<int32_t>(inflated.size());
        }
    }
    // A quick refusal before the map lookup. The maximum is not lowered when receivers leave, so
    // passing it does not mean that one exists.
    if (opcode > _maxOpcode)
        return;
    NetCallbackDelegate* record = findRegisterProtocolCallback(opcode);
    if (!record)
        return;
    TransMsg message(payload, payloadLength);
    // Nothing here reads the record after this call, during which the receiver may unregister its
    // opcode.
    record->excute(message, opcode);
}

bool GameSession::wantsFrames() const
{
    // Checked before a frame, not within it, so the frame that crosses the 2 MiB budget is still
    // delivered. Each failed stream counts as 1 MiB, so two of them end the poll's share. Outside
    // a poll there is no limit.
    return _polling == 0 || _inflatedThisPoll < kInflateBudgetPerPoll;
}

// The body's first byte tells the events apart: 1 connected, 2 connect timeout, 3 disconnect, 4
// exception. With no handler installed the event is lost.
void GameSession::raiseEvent(const TransMsg& body)
{
    if (NetEventHandler* handler = NetEventHandler::installed())
        handler->onConnectionEvent(body);
}

void GameSession::onConnected()
{
    TransMsg body;
    body.writeByte(1);
    raiseEvent(body);
}

void GameSession::connectTimeOut()
{
    TransMsg body;
    body.writeByte(2);
    raiseEvent(body);
}

void GameSession::disconnect(short reason, int code)
{
    TransMsg body;
    body.writeByte(3);
    // -1 comes from discardConnect; a bad frame header gives 2 with EPROTO as the code.
    body.writeShort(reason);
    body.writeInt(code);
    raiseEvent(body);
}

void GameSession::connectException()
{
    TransMsg body;
    body.writeByte(4);
    raiseEvent(body);
}

void GameSession::registerProtocolCallback(unsigned short opcode, NetCallbackDelegate* record)
{
    // Drops the compressed bit, as onPackage does before its lookup. The other methods search for
    // the opcode exactly as given, so they need it without that bit.
    const unsigned short key = static_cast<unsigned short>(opcode & 0x7FFF);
    auto found = _receivers.find(key);
    if (found != _receivers.end()) {
        // Registering the same record again must stop here, or the delete below would destroy the
        // one just stored.
        if (found->second == record)
            return;
        // Stored before the old one goes: its end-of-delay event reaches a script, which may
        // unregister the opcode.
        NetCallbackDelegate* replaced = found->second;
        found->second = record;
        delete replaced;
    } else {
        _receivers[key] = record;
    }
    if (key > _maxOpcode)
        _maxOpcode = key;
}

void GameSession::unregisterProtocolCallback(unsigned short opcode)
{
    auto found = _receivers.find(opcode);
    if (found == _receivers.end())
        return;
    NetCallbackDelegate* record = found->second;
    // Out of the map before the delete, so a script reached from the record's destructor cannot
    // find or destroy it again.
    _receivers.erase(found);
    delete record;
}

NetCallbackDelegate* GameSession::findRegisterProtocolCallback(unsigned short opcode) const
{
    auto found = _receivers.find(opcode);
    return found == _receivers.end() ? nullptr : found->second;
}

bool GameSession::isExistProtocol(unsigned short opcode) const
{
    return _receivers.count(opcode) > 0;
}

void GameSession::clear()
{
    std::map<unsigned short, NetCallbackDelegate*> records;
    // The records die from a local map: a destructor that unregisters finds nothing, and one that
    // registers adds to the fresh map, not to the one being walked.
    records.swap(_receivers);
    for (auto& entry : records)
        delete entry.second;
}
