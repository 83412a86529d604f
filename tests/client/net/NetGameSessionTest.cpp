/*
 * Drives a game session over real local sockets, against a raw peer that writes exact bytes and
 * against a fake backend with faults switched on. updateSession is the poll: it reads the socket,
 * cuts the stream into frames, inflates compressed payloads and hands them to the record
 * registered for the opcode, while connects and disconnects surface as net_event bodies kept by
 * the probe. The fixture's receive appends payloads to delivered, and pollUntil repeats the poll
 * until a condition holds. Some tests call onPackage directly to skip the socket.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "client/net/NetTestSupport.h"
#include "net/ClientSocket.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/SocketHandler.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "support/BackendProcess.h"
#include "support/LogCapture.h"

using kite::test::BackendProcess;
using kite::test::frameOf;
using kite::test::hexOf;
using kite::test::NetRecvProbe;
using kite::test::RawPeer;
using kite::test::withFaults;

namespace {

struct Delivered
{
    unsigned short opcode;
    std::string payload;
};

std::string deflated(const std::string& plain)
{
    // compressBound is zlib's upper limit for this size; compress then sets size to the bytes
    // really used.
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    out.resize(size);
    return out;
}

std::string inflated(const std::string& stream, size_t expected)
{
    // Sixteen bytes of slack let a stream that inflates to slightly more than expected come back
    // at its real size, so the comparison shows the difference.
    std::string out(expected + 16, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                   stream.size()) != Z_OK)
        return "(does not inflate)";
    out.resize(size);
    return out;
}

// Repeatable noise from a linear congruential generator: the same seed gives the same bytes, so a
// test can rebuild the expected payload instead of keeping it. Such bytes hardly deflate, unlike
// runs of one character.
std::string pattern(size_t size, unsigned seed = 7)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the byte is taken from
        // bit 16 up.
        text[i] = static_cast<char>(seed >> 16);
    }
    return text;
}

class NetGameSession : public ::testing::Test
{
protected:
    void SetUp() override { session = GameSession::getInstance(); }
    // The session goes before the engine, as its poll listener is registered with the director's
    // dispatcher.
    void TearDown() override
    {
        GameSession::destroyInstance();
        kite::shutdownEngine();
    }

    // A record for the opcode that keeps what reaches its native callback.
    NetCallbackDelegate* receive(unsigned short opcode)
    {
        auto* record = new NetCallbackDelegate(opcode);
        record->setNativeCallback([this](TransMsg& message, unsigned short op) {
            // The bytes are copied with an explicit length, because payloads may contain zero
            // bytes.
            delivered.push_back({op, std::string(message.allData(), message.dataSize())});
        });
        session->registerProtocolCallback(opcode, record);
        return record;
    }
    std::vector<std::string> events() const
    {
        std::vector<std::string> hex;
        for (const auto& seen : probe.withTag("net_event"))
            hex.push_back(hexOf(seen.data));
        return hex;
    }
    // The condition is tested before the time limit and before the first poll, so one that already
    // holds returns true without polling.
    bool pollUntil(const std::function<bool()>& done, int seconds = 10)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            session->updateSession();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Polls until done for as long as the polls find work: one that read, inflated and delivered
    // nothing waits for the socket to have something to read. However slow the work, only a stall
    // fails.
    bool pollWhileBusy(const std::function<bool()>& done)
    {
        for (int idle = 0; !done();) {
            const size_t deliveredBefore = delivered.size();
            const uint64_t readBefore = session->getSocket()->GetBytesReceived();
            session->updateSession();
            // Progress is a delivery, inflated bytes or received bytes. Inflation counts by
            // itself, since a frame dropped for its inflated size delivers nothing.
            if (delivered.size() != deliveredBefore || session->inflatedThisPoll() > 0 ||
                session->getSocket()->GetBytesReceived() != readBefore) {
                idle = 0;
                continue;
            }
            struct pollfd item = {session->getSocket()->GetSocket(), POLLIN, 0};
            // Gives up on the 101st idle poll in a row, or when ten seconds pass with nothing to
            // read. poll returns at once if input is waiting.
            if (++idle > 100 || poll(&item, 1, 10000) != 1)
                return false;
        }
        return true;
    }
    void connectTo(RawPeer& peer)
    {
        // The kernel completes the connection before accept is called, so one thread can play both
        // ends.
        ASSERT_TRUE(session->connectServer("127.0.0.1", peer.port()));
        ASSERT_TRUE(peer.accept());
        // Requires exactly one event, so a test that comes here again must clear the probe first.
        ASSERT_EQ(events(), std::vector<std::string>{"01"});
    }
    // The reason and code of a disconnect event body.
    static std::string disconnectEvent(short reason, int code)
    {
        TransMsg body;
        // Layout: one byte 3, two bytes of reason, four bytes of code. Reason -1 with code 0 gives
        // 03 FF FF 00 00 00 00.
        body.writeByte(3);
        body.writeShort(reason);
        body.writeInt(code);
        return hexOf(std::string(body.allData(), body.dataSize()));
    }

    NetRecvProbe probe;
    GameSession* session = nullptr;
    std::vector<Delivered> delivered;
};

TEST_F(NetGameSession, FramesAsTheyGoOnTheWire)
{
    RawPeer peer;
    connectTo(peer);

    // The header is four bytes, low byte first: total length including the header, then the
    // opcode. With no payload the length is 4, and 0x2007 goes out as 07 20.
    TransMsg empty;
    ASSERT_TRUE(session->sendData(0x2007, 0, empty));
    EXPECT_EQ(hexOf(peer.read(4)), "04 00 07 20"); // nothing to deflate

    // A thousand zero bytes under the 0x2000 bit go out deflated, so the length must come to less
    // than 1,004; the payload is inflated here to compare it.
    TransMsg zeros;
    const std::string thousand(1000, '\0');
    zeros.writeData(thousand.data(), 1000);
    ASSERT_TRUE(session->sendData(0x2007, 0, zeros));
    const std::string header = peer.read(4);
    ASSERT_EQ(header.size(), 4u);
    const unsigned length = static_cast<unsigned char>(header[0]) | (static_cast<unsigned char>(header[1]) << 8);
    EXPECT_EQ(hexOf(header.substr(2)), "07 20");
    ASSERT_LT(length, 1004u);
    EXPECT_EQ(inflated(peer.read(length - 4), 1000), thousand);

    TransMsg full;
    // 4,104 payload bytes plus the header make 4,108, the largest frame: 0x100C, sent as 0C 10.
    // Without the 0x2000 bit the payload goes out unchanged.
    const std::string most = pattern(4104);
    full.writeData(most.data(), 4104);
    ASSERT_TRUE(session->sendData(7, 0, full));
    EXPECT_EQ(hexOf(peer.read(4)), "0C 10 07 00"); // 4,108
    EXPECT_EQ(peer.read(4104), most);

    // One byte more cannot be framed: refused, nothing written.
    kite::test::LogCapture log;
    TransMsg over;
    const std::string tooMuch = pattern(4105);
    over.writeData(tooMuch.data(), 4105);
    EXPECT_FALSE(session->sendData(7, 0, over));
    EXPECT_TRUE(log.contains("refused"));
    TransMsg after;
    after.writeByte(0x42);
    // Had any part of the refused frame been written, those bytes would arrive ahead of this one:
    // length 5, opcode 8, payload 42.
    ASSERT_TRUE(session->sendData(8, 0, after));
    EXPECT_EQ(hexOf(peer.read(5)), "05 00 08 00 42");
}

// However the stream is cut, every frame comes out whole and in order.
TEST_F(NetGameSession, ReassemblesFramesFromAnyCut)
{
    RawPeer peer;
    connectTo(peer);
    receive(3);
    receive(4);
    const std::string a = frameOf(3, "abc"), b = frameOf(4, ""), c = frameOf(3, pattern(3789));
    struct Case
    {
        const char* name;
        std::vector<std::string> writes;
        std::vector<Delivered> want;
    };
    const Case cases[] = {
        {"header split across reads", {a.substr(0, 2), a.substr(2)}, {{3, "abc"}}},
        {"three frames in one read", {a + b + a}, {{3, "abc"}, {4, ""}, {3, "abc"}}},
        {"byte by byte",
         [&] {
             std::vector<std::string> bytes;
             for (char ch : a + b)
                 bytes.push_back(std::string(1, ch));
             return bytes;
         }(),
         {{3, "abc"}, {4, ""}}},
        {"a frame assembled on the heap", {c.substr(0, 1000), c.substr(1000)}, {{3, pattern(3789)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        for (const std::string& piece : c.writes) {
            ASSERT_TRUE(peer.write(piece));
            // Each piece is received on its own.
            pollUntil([&] { return session->getSocket()->GetBytesReceived() > 0; }, 1);
            // Passing true sets the counter back to zero, so the wait for the next piece is not
            // met by the bytes of the last one.
            session->getSocket()->GetBytesReceived(true);
        }
        ASSERT_TRUE(pollUntil([&] { return delivered.size() >= c.want.size(); }));
        ASSERT_EQ(delivered.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(delivered[i].opcode, c.want[i].opcode);
            EXPECT_EQ(delivered[i].payload, c.want[i].payload);
        }
        // No bytes may be left over in the input once the case is done.
        EXPECT_EQ(session->getSocket()->PendingLength(), 0);
    }
    // Enough frames to wrap the input ring more than once, written in odd pieces.
    std::string stream;
    std::vector<Delivered> want;
    for (int i = 0; i < 60; ++i) {
        // Payloads grow from 1,000 to 3,950 bytes, each with its own seed so that swapped contents
        // would show. With headers the stream is 148,740 bytes long.
        const std::string payload = pattern(static_cast<size_t>(1000 + i * 50), static_cast<unsigned>(i));
        stream += frameOf(3, payload);
        want.push_back({3, payload});
    }
    delivered.clear();
    // 7,001 does not line up with the frames, so cuts fall inside them; the 22nd piece is the
    // short rest. Polling between the writes keeps draining the socket.
    for (size_t at = 0; at < stream.size(); at += 7001) {
        ASSERT_TRUE(peer.write(stream.substr(at, 7001)));
        session->updateSession();
    }
    ASSERT_TRUE(pollUntil([&] { return delivered.size() >= want.size(); }));
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(delivered[i].payload, want[i].payload) << i;
}

// A length field no frame can have ends the connection as a receive error; nothing is delivered.
TEST_F(NetGameSession, HostileLengthsCloseTheConnection)
{
    // 0 and 3 are less than the header itself, 4,109 is one above the largest frame, and 65,535 is
    // the most a 16-bit field can hold.
    const int lengths[] = {0, 3, 4109, 65535};
    for (int length : lengths) {
        SCOPED_TRACE(length);
        RawPeer peer;
        probe.seen.clear();
        delivered.clear();
        connectTo(peer);
        receive(3);
        // All three frames go in one write: the good one before the bad length is delivered, the
        // one after it must not be.
        ASSERT_TRUE(peer.write(frameOf(3, "ok") + frameOf(3, std::string(16, 'h'), length) + frameOf(3, "after")));
        ASSERT_TRUE(pollUntil([&] { return events().size() == 2; }));
        EXPECT_EQ(events()[1], disconnectEvent(2, EPROTO));
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].payload, "ok");
        // The client closes its side.
        EXPECT_EQ(peer.read(1, 3000), "");
        // The handler may stay in the reactor for some polls after the event, so the count is
        // waited for.
        pollUntil([&] { return session->getReactor()->GetCount() == 0; }, 3);
        EXPECT_EQ(session->getReactor()->GetCount(), 0u);
    }
}

TEST_F(NetGameSession, PeerCloseMidFrameIsReasonZero)
{
    RawPeer peer;
    connectTo(peer);
    receive(3);
    const std::string frame = frameOf(3, "whole frame");
    // Seven bytes are the header and three of the eleven payload bytes, so no whole frame arrives.
    ASSERT_TRUE(peer.write(frame.substr(0, 7)));
    peer.closeConnection();
    ASSERT_TRUE(pollUntil([&] { return events().size() == 2; }));
    EXPECT_EQ(events()[1], disconnectEvent(0, 0));
    EXPECT_TRUE(delivered.empty());
    // Closed: polls stop and sends are dropped.
    ASSERT_TRUE(pollUntil([&] { return session->getReactor()->GetCount() == 0; }));
    TransMsg message;
    message.writeByte(1);
    EXPECT_TRUE(session->sendData(3, 0, message));
}

TEST_F(NetGameSession, OutOfBandDataIsTheExceptionEvent)
{
    RawPeer peer;
    connectTo(peer);
    // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE.
    ASSERT_EQ(send(peer.connection(), "!", 1, MSG_OOB | MSG_NOSIGNAL), 1);
    ASSERT_TRUE(pollUntil([&] {
        for (const auto& e : events())
            if (e == "04")
                return true;
        return false;
    }));
}

TEST_F(NetGameSession, DiscardRaisesMinusOneAndStopsSending)
{
    // Without a connection there is nothing to discard, so no event is raised.
    session->discardConnect();
    EXPECT_TRUE(events().empty());

    RawPeer peer;
    connectTo(peer);
    NetCallbackDelegate* record = receive(9);
    session->discardConnect();
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1], "03 FF FF 00 00 00 00");
    EXPECT_EQ(session->getSocket(), nullptr);
    TransMsg message;
    message.writeByte(1);
    EXPECT_TRUE(session->sendData(9, 0, message));
    EXPECT_EQ(record->getPendingCount(), 1); // the timer still starts
    EXPECT_EQ(peer.read(1, 300), "");
}

// A receiver may reconnect or drop the connection while its own socket is delivering.
TEST_F(NetGameSession, ReceiversMayReconnectOrDiscardDuringDelivery)
{
    RawPeer peer;
    connectTo(peer);
    auto* record = new NetCallbackDelegate(9);
    int calls = 0;
    record->setNativeCallback([&](TransMsg&, unsigned short) {
        // The first call reconnects and the second discards, both from inside the poll that is
        // delivering the frame.
        ++calls;
        if (calls == 1)
            session->connectServer("127.0.0.1", peer.port());
        else
            session->discardConnect();
    });
    session->registerProtocolCallback(9, record);
    // The second frame of the write must not be read from the replaced socket.
    ASSERT_TRUE(peer.write(frameOf(9, "reconnect") + frameOf(9, "stale")));
    ASSERT_TRUE(pollUntil([&] { return calls == 1; }));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pollUntil([&] { return session->getSocket() && session->getSocket()->IsConnected(); }));
    // Extra polls give the stale frame its chance to turn up; the count staying at one shows that
    // it was dropped with the old socket.
    for (int i = 0; i < 20; ++i)
        session->updateSession();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(peer.write(frameOf(9, "discard") + frameOf(9, "stale")));
    ASSERT_TRUE(pollUntil([&] { return calls == 2; }));
    for (int i = 0; i < 20; ++i)
        session->updateSession();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(session->getSocket(), nullptr);
    EXPECT_EQ(events().back(), "03 FF FF 00 00 00 00");
}

// The poll hangs off the director's after-update event, which other parts of the client listen to
// as well (a headless run stops there on a script error): a connect replaces the session's own
// listener and leaves the others.
TEST_F(NetGameSession, ConnectReplacesOnlyItsOwnPollListener)
{
    kite::EventDispatcher* dispatcher = kite::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true); // as a director with a view has it
    int othersRan = 0;
    kite::EventListenerCustom* other = dispatcher->addCustomEventListener(
        kite::Director::EVENT_AFTER_UPDATE, [&othersRan](kite::EventCustom*) { ++othersRan; });
    // Fires the event that the director raises after an update, which is what runs the session's
    // poll.
    auto afterUpdate = [dispatcher] { dispatcher->dispatchCustomEvent(kite::Director::EVENT_AFTER_UPDATE); };

    RawPeer peer;
    connectTo(peer);
    // A second connect replaces the first poll listener; the single dispatch below must still
    // reach the other listener once.
    ASSERT_TRUE(session->connectServer("127.0.0.1", peer.port()));
    ASSERT_TRUE(peer.accept());
    afterUpdate();
    EXPECT_EQ(othersRan, 1);

    // With the current poll listener taken away, nothing of the session polls any more: the first
    // connect's listener went with the second connect.
    receive(5);
    ASSERT_TRUE(peer.write(frameOf(5, "ab")));
    dispatcher->removeEventListener(session->getPollListener());
    // Fifty dispatches over at least 100 ms leave the frame ample time to arrive; with the one
    // before, the other listener has run 51 times.
    for (int i = 0; i < 50; ++i) {
        afterUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(othersRan, 51);
    ASSERT_TRUE(pollUntil([this] { return !delivered.empty(); })); // the frame was there to read
    EXPECT_EQ(delivered[0].payload, "ab");

    // Nor does a destroyed session leave a listener that would make a new one.
    ASSERT_TRUE(session->connectServer("127.0.0.1", peer.port()));
    // session dangles from here on. The check below reads the static pointer, as getInstance would
    // create a new session.
    GameSession::destroyInstance();
    afterUpdate();
    EXPECT_EQ(GameSession::_sgSession, nullptr);
    EXPECT_EQ(othersRan, 52);
    dispatcher->removeEventListener(other);
}

TEST_F(NetGameSession, ARefusedServerGivesFalseWithoutAnEvent)
{
    int port;
    {
        // Opening and closing a peer yields a port on which nothing listens.
        RawPeer closed;
        port = closed.port();
    }
    EXPECT_FALSE(session->connectServer("127.0.0.1", port));
    for (int i = 0; i < 5; ++i)
        session->updateSession();
    EXPECT_TRUE(events().empty());
}

TEST_F(NetGameSession, CompressedPayloadsInflate)
{
    receive(5);
    // 0A 0B, then a stream of about 10,000 bytes that inflates to 50,000: the buffer doubles once.
    std::string plain = pattern(50000);
    // Seven of eight bytes become z, so the text deflates well but keeps enough noise for the
    // stream to stay large.
    for (size_t i = 0; i < plain.size(); ++i)
        if (i % 8)
            plain[i] = 'z';
    const std::string stream = deflated(plain);
    // The first two bytes are not part of the stream and pass through as they are, so 50,002 bytes
    // are delivered.
    std::string payload = std::string("\x0A\x0B", 2) + stream;
    // The 0x8000 bit marks a compressed payload and is cleared for the lookup: 0x8005 reaches the
    // record for 5.
    session->onPackage(0x8005, payload.data(), static_cast<int>(payload.size()));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].opcode, 5);
    EXPECT_EQ(delivered[0].payload, std::string("\x0A\x0B", 2) + plain);

    // Too short to hold a stream: delivered as it came.
    session->onPackage(0x8005, "\x01\x02", 2);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].payload, "\x01\x02");

    // A broken stream and an opcode without a record are dropped.
    const std::string broken = "\x01\x02garbage";
    session->onPackage(0x8005, broken.data(), static_cast<int>(broken.size()));
    session->onPackage(0x8006, payload.data(), static_cast<int>(payload.size()));
    session->onPackage(6, "x", 1);
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(NetGameSession, InflationStopsAtItsCap)
{
    receive(5);
    kite::test::LogCapture log;
    // One zero byte over the cap. Zeros deflate so well that the stream still fits one frame, so
    // the frame limit alone would not stop it.
    const std::string bomb = std::string("\x0A\x0B", 2) + deflated(std::string(GameSession::kMaxInflated + 1, '\0'));
    ASSERT_LE(bomb.size(), 4104u); // it fits one frame
    session->onPackage(0x8005, bomb.data(), static_cast<int>(bomb.size()));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(log.contains("inflates past"));
    const std::string fits = std::string("\x0A\x0B", 2) + deflated(std::string(GameSession::kMaxInflated, '\0'));
    session->onPackage(0x8005, fits.data(), static_cast<int>(fits.size()));
    ASSERT_EQ(delivered.size(), 1u);
    // The cap covers the inflated stream; the two leading bytes come on top.
    EXPECT_EQ(delivered[0].payload.size(), GameSession::kMaxInflated + 2);
}

TEST_F(NetGameSession, ABurstOfOverCapFramesIsSpreadOverPolls)
{
    RawPeer peer;
    connectTo(peer);
    receive(5);
    kite::test::LogCapture log;
    // 200 frames that each inflate past the cap, a plain frame after every fourth; one write.
    const std::string bomb =
        frameOf(0x8005, std::string("\x0A\x0B", 2) + deflated(std::string(GameSession::kMaxInflated + 1, '\0')));
    std::string burst;
    for (int i = 0; i < 50; ++i)
        burst += bomb + bomb + bomb + bomb + frameOf(5, "plain " + std::to_string(i));
    ASSERT_TRUE(peer.write(burst));
    size_t mostInOnePoll = 0;
    int polls = 0;
    // The condition runs before each poll, so inflatedThisPoll tells about the poll just finished.
    ASSERT_TRUE(pollWhileBusy([&] {
        ++polls;
        mostInOnePoll = std::max(mostInOnePoll, session->inflatedThisPoll());
        return delivered.size() >= 50;
    }));
    // One frame may start just under the budget; none starts past it.
    EXPECT_LE(mostInOnePoll, GameSession::kInflateBudgetPerPoll + GameSession::kMaxInflated + 3);
    // Each of the 200 frames inflates up to the cap before it is dropped. Dividing that total by
    // the most one poll may inflate gives the fewest polls possible.
    EXPECT_GE(polls, 200 * static_cast<int>(GameSession::kMaxInflated) /
                         static_cast<int>(GameSession::kInflateBudgetPerPoll + GameSession::kMaxInflated + 3));
    ASSERT_EQ(delivered.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(delivered[i].payload, "plain " + std::to_string(i));
    EXPECT_TRUE(log.contains("inflates past"));
    // The connection stays usable.
    ASSERT_TRUE(peer.write(frameOf(5, "after")));
    ASSERT_TRUE(pollWhileBusy([&] { return delivered.size() == 51; }));
    EXPECT_EQ(delivered.back().payload, "after");
}

TEST_F(NetGameSession, ReceiverRecordsByOpcode)
{
    auto gone = std::make_shared<int>(0);
    std::weak_ptr<int> first = gone;
    auto* one = new NetCallbackDelegate(7);
    // After the reset below the callback holds the last shared_ptr, so the weak_ptr expires
    // exactly when the record's callback is destroyed.
    one->setNativeCallback([gone](TransMsg&, unsigned short) {});
    gone.reset();
    session->registerProtocolCallback(7, one);
    EXPECT_EQ(session->findRegisterProtocolCallback(7), one);
    EXPECT_FALSE(first.expired());
    auto* two = new NetCallbackDelegate(7);
    session->registerProtocolCallback(7, two); // destroys the first
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(session->findRegisterProtocolCallback(7), two);
    // Stored under the opcode without the compressed bit; the max only grows.
    session->registerProtocolCallback(0x8010, new NetCallbackDelegate(0x10));
    EXPECT_TRUE(session->isExistProtocol(0x10));
    EXPECT_FALSE(session->isExistProtocol(0x8010));
    // The maximum rises from 7 to 16 and stays there after the record is removed.
    EXPECT_EQ(session->getMaxOpcode(), 0x10);
    session->unregisterProtocolCallback(0x10);
    EXPECT_FALSE(session->isExistProtocol(0x10));
    EXPECT_EQ(session->getMaxOpcode(), 0x10);
    session->unregisterProtocolCallback(7);
    EXPECT_EQ(session->findRegisterProtocolCallback(7), nullptr);
}

// The loading timer, on the director's scheduler driven by hand.
TEST_F(NetGameSession, LoadingTimerCountsSendsAndReplies)
{
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    // Steps the scheduler by 0.05 s, so 0.3 takes six updates. The 0.001 margin keeps rounding in
    // t from adding a seventh.
    auto advance = [scheduler](float seconds) {
        for (float t = 0; t < seconds - 0.001f; t += 0.05f)
            scheduler->update(0.05f);
    };
    NetCallbackDelegate* record = receive(12);
    TransMsg message;

    // There is no connection here, yet the loading timer starts all the same. The reply after 0.3
    // s disarms it, so nothing is shown even a second later.
    session->sendData(12, 0, message);
    advance(0.3f);
    session->onPackage(12, "", 0);
    advance(1.0f);
    EXPECT_FALSE(record->isDelayingShown());
    EXPECT_FALSE(record->isArmed());

    // Two sends and one reply leave one pending. It is not shown after 0.3 s but is after 0.7 s,
    // so the delay lies in between; the second reply hides it.
    session->sendData(12, 0, message);
    session->sendData(12, 0, message);
    session->onPackage(12, "", 0);
    advance(0.3f);
    EXPECT_FALSE(record->isDelayingShown());
    EXPECT_TRUE(record->isArmed());
    advance(0.4f);
    EXPECT_TRUE(record->isDelayingShown());
    session->onPackage(12, "", 0);
    EXPECT_FALSE(record->isDelayingShown());
    EXPECT_FALSE(record->isArmed());
    EXPECT_EQ(record->getPendingCount(), 0);

    // An unasked reply changes nothing and is still delivered.
    delivered.clear();
    session->onPackage(12, "u", 1);
    EXPECT_EQ(record->getPendingCount(), 0);
    EXPECT_EQ(delivered.size(), 1u);
}

// Against the fake backend and its faults.
class NetGameSessionBackend : public NetGameSession
{
protected:
    // A second start launches the new backend before the old one is destroyed, since the
    // assignment replaces the pointer last.
    void start(const std::string& faults = "")
    {
        backend = std::make_unique<BackendProcess>(withFaults(faults));
        ASSERT_TRUE(backend->running()) << backend->error();
        ASSERT_TRUE(session->connectServer("127.0.0.1", backend->gamePort()));
    }
    void send(unsigned short opcode, const std::string& payload)
    {
        TransMsg message;
        message.writeData(payload.data(), static_cast<int>(payload.size()));
        ASSERT_TRUE(session->sendData(opcode, 0, message));
    }
    // Body of a request to opcode 3: the backend answers with count frames of size bytes.
    std::string burst(unsigned short count, unsigned short size)
    {
        TransMsg m;
        m.writeWord(count);
        m.writeWord(size);
        return std::string(m.allData(), m.dataSize());
    }
    std::unique_ptr<BackendProcess> backend;
};

TEST_F(NetGameSessionBackend, EchoesPlainAndCompressed)
{
    start();
    receive(1);
    receive(2);
    const std::string text = pattern(3000);
    send(1, text);
    send(0x2000 | 2, text); // sent deflated, answered compressed
    ASSERT_TRUE(pollUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered[0].opcode, 1);
    EXPECT_EQ(delivered[0].payload, text);
    EXPECT_EQ(delivered[1].opcode, 2);
    EXPECT_EQ(delivered[1].payload, text);
}

TEST_F(NetGameSessionBackend, SurvivesSplitAndMergedWrites)
{
    struct Case
    {
        const char* faults;
    } cases[] = {{"split=0"}, {"merge=3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        delivered.clear();
        session->clear();
        start(c.faults);
        receive(1);
        receive(3);
        send(1, "one");
        send(1, "two");
        send(3, burst(5, 10));
        ASSERT_TRUE(pollUntil([&] { return delivered.size() == 7; }, 20));
        EXPECT_EQ(delivered[0].payload, "one");
        EXPECT_EQ(delivered[1].payload, "two");
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(delivered[2 + i].payload.size(), 10u);
            // Byte 1 of each burst reply carries its number, starting from 1, which shows the
            // order.
            EXPECT_EQ(static_cast<unsigned char>(delivered[2 + i].payload[1]), (i + 1) & 0xFF);
        }
    }
}

TEST_F(NetGameSessionBackend, FaultsEndTheConnectionWithTheirEvent)
{
    struct Case
    {
        const char* faults;
        std::string event;
        // Number of whole replies expected before the fault: with drop=2 the first echo arrives
        // and the second is cut.
        size_t deliveredBefore;
    };
    const Case cases[] = {
        {"drop=2", disconnectEvent(0, 0), 1}, // cut mid-frame, then closed
        {"oversize", disconnectEvent(2, EPROTO), 0},
        {"truncated", disconnectEvent(2, EPROTO), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        delivered.clear();
        probe.seen.clear();
        // The probe is emptied before clear, and the first event must be the new connect, so clear
        // may not raise one.
        session->clear();
        start(c.faults);
        receive(1);
        send(1, "first");
        send(1, "second");
        ASSERT_TRUE(pollUntil([&] { return events().size() >= 2; }, 20));
        EXPECT_EQ(events()[0], "01");
        EXPECT_EQ(events()[1], c.event);
        EXPECT_EQ(delivered.size(), c.deliveredBefore);
    }
}

TEST_F(NetGameSessionBackend, ServerCloseIsReasonZero)
{
    start();
    // An empty message to opcode 5 makes the backend close the connection.
    send(5, "");
    ASSERT_TRUE(pollUntil([&] { return events().size() == 2; }));
    EXPECT_EQ(events()[1], disconnectEvent(0, 0));
}

} // namespace
