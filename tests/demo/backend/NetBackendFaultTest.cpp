/*
 * Runs the backend with a fault switched on at start-up and checks from the client's side which
 * bytes arrive and when. Each test starts a backend of its own, sends echo frames over a
 * RawConnection and compares the replies, as parsed frames or, where framing or single pieces
 * matter, as raw bytes. The backend object has to outlive the exchange, and running() is asserted
 * before its port is used.
 */
#include <gtest/gtest.h>

#include "demo/backend/LoopbackClients.h"
#include "support/BackendProcess.h"

#include <chrono>

using kite::test::BackendProcess;
using kite::test::encodeFrame;
using kite::test::Frame;
using kite::test::RawConnection;
using kite::test::receiveFrames;
using kite::test::takeFrames;
using kite::test::withFaults;

namespace {

// Upper limit in milliseconds for a wait; reads return once their data is in, so the size costs
// time mainly when something fails.
constexpr int kWait = 10000;

// Serves as the request and as the expected reply, since the server answers an echo with the same
// frame.
std::string echoOf(const std::string& payload)
{
    return encodeFrame(1, payload);
}

TEST(NetBackendFaultTest, SplitSendsAFrameOneByteAtATime)
{
    BackendProcess backend(withFaults("split=5"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    const std::string expected = echoOf("twenty bytes of data");
    connection.send(expected);
    std::string got;
    int receives = 0;
    while (got.size() < expected.size() && !connection.ended()) {
        const std::string piece = connection.receiveSome(kWait);
        ASSERT_FALSE(piece.empty()) << "after " << got.size() << " bytes";
        got += piece;
        ++receives;
    }
    EXPECT_EQ(got, expected);
    // 5 ms apart, the bytes cannot all come in one receive.
    EXPECT_GE(receives, 2);
}

TEST(NetBackendFaultTest, MergeWritesSeveralRepliesAtOnce)
{
    BackendProcess backend(withFaults("merge=3"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    // Sent apart, so only the server can join the replies: nothing comes until the third.
    for (const char* payload : {"one", "two"}) {
        connection.send(echoOf(payload));
        // The 30 ms wait must stay shorter than the time the server holds replies, because held
        // ones are sent when no more come.
        EXPECT_TRUE(connection.receiveSome(30).empty()) << payload;
    }
    connection.send(echoOf("three"));
    std::string stream = connection.receiveSome(kWait);
    const std::vector<Frame> frames = takeFrames(stream);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].payload, "one");
    EXPECT_EQ(frames[2].payload, "three");
    EXPECT_TRUE(stream.empty());
}

TEST(NetBackendFaultTest, MergeSendsWhatIsHeldWhenNoMoreRepliesCome)
{
    BackendProcess backend(withFaults("merge=3"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    connection.send(echoOf("alone"));
    const auto frames = receiveFrames(connection, 1, kWait);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "alone");
}

TEST(NetBackendFaultTest, DropCutsTheChosenReplyAndEndsTheConnection)
{
    BackendProcess backend(withFaults("drop=2"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    connection.send(echoOf("whole"));
    ASSERT_EQ(receiveFrames(connection, 1, kWait).size(), 1u);
    const std::string second = echoOf("cut in half");
    connection.send(second + echoOf("never answered"));
    // Asking for all 15 bytes keeps the read going until the stream ends. The cut leaves 15 / 2 =
    // 7 of them, the header and "cut", and an answer to the third frame would make `got` longer.
    const std::string got = connection.receive(second.size(), kWait);
    EXPECT_TRUE(connection.ended());
    EXPECT_EQ(got, second.substr(0, second.size() / 2));
}

TEST(NetBackendFaultTest, OversizeSendsTheLargestFrameAHeaderCanAnnounceFirst)
{
    BackendProcess backend(withFaults("oversize"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    connection.send(echoOf("after it"));
    const auto frames = receiveFrames(connection, 2, kWait);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].length, 0xFFFF);
    EXPECT_EQ(frames[0].opcode, 1);
    // 65535 announced bytes less the 4 of the header leave 65531.
    EXPECT_EQ(frames[0].payload.size(), 0xFFFFu - 4);
    EXPECT_EQ(frames[1].payload, "after it");
}

TEST(NetBackendFaultTest, TruncatedSendsAHeaderShorterThanAHeaderFirst)
{
    BackendProcess backend(withFaults("truncated"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    const std::string reply = echoOf("after it");
    connection.send(reply);
    // Read raw because takeFrames() stops at an announced length of 3 and would never reach the
    // echo. The explicit 4 keeps the zero bytes in the literal.
    EXPECT_EQ(connection.receive(4 + reply.size(), kWait), std::string("\x03\x00\x01\x00", 4) + reply);
}

TEST(NetBackendFaultTest, DelayHoldsEveryReply)
{
    BackendProcess backend(withFaults("delay=600"));
    ASSERT_TRUE(backend.running()) << backend.error();
    RawConnection connection(backend.gamePort());
    // Taken before the send, so the measured time includes the whole delay.
    const auto sent = std::chrono::steady_clock::now();
    connection.send(echoOf("late"));
    const auto frames = receiveFrames(connection, 1, kWait);
    const auto waited = std::chrono::steady_clock::now() - sent;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "late");
    EXPECT_GE(waited, std::chrono::milliseconds(590));
}

// A fault given with @N hits only the N-th connection: a client can fail once and reconnect.
TEST(NetBackendFaultTest, AFaultCanHitOneConnectionOnly)
{
    BackendProcess backend(withFaults("drop@1"));
    ASSERT_TRUE(backend.running()) << backend.error();
    // The order of connecting matters: this one has to be the first the server sees, and its end
    // is awaited before the second opens.
    RawConnection first(backend.gamePort());
    first.send(echoOf("first"));
    EXPECT_TRUE(first.waitForEnd(kWait));
    RawConnection second(backend.gamePort());
    second.send(echoOf("second"));
    const auto frames = receiveFrames(second, 1, kWait);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "second");
    EXPECT_FALSE(second.ended());
}

} // namespace
