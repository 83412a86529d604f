/*
 * Checks the demo backend's game protocol over real loopback connections: echoes, compressed and
 * burst replies, the role flow, broadcasts, closing and the journal. A test typically builds a
 * payload with PayloadWriter, lets exchange() send it as one frame on a new connection, then
 * compares the reply or walks it with PayloadReader. The tests share one backend process, and
 * roles created in one stay for the next, so user ids and role names must not clash between tests.
 * Inside the role tests the order of requests matters too.
 */
#include <gtest/gtest.h>

#include "demo/backend/LoopbackClients.h"
#include "support/BackendProcess.h"

#include <memory>

using kite::test::BackendProcess;
using kite::test::encodeFrame;
using kite::test::Frame;
using kite::test::PayloadReader;
using kite::test::PayloadWriter;
using kite::test::RawConnection;
using kite::test::receiveFrames;
using kite::test::zlibCompress;
using kite::test::zlibUncompress;

namespace {

constexpr int kWait = 10000;

// One backend for the suite; each test uses user ids of its own, since roles last.
class NetBackendGameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { backend = new BackendProcess(); }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    // A fatal failure here skips the test body, so no test asks a backend that did not start for
    // its port.
    void SetUp() override { ASSERT_TRUE(backend->running()) << backend->error(); }

    // Sends one request on a fresh connection and returns the replies that came.
    static std::vector<Frame> exchange(uint16_t opcode, const std::string& payload, size_t replies = 1)
    {
        RawConnection connection(backend->gamePort());
        // EXPECT, since the fatal ASSERT macros need a function returning void. Fewer frames than
        // asked for may come back, so callers check the count before indexing.
        EXPECT_TRUE(connection.connected());
        connection.send(encodeFrame(opcode, payload));
        return receiveFrames(connection, replies, kWait);
    }

    static std::string checkRole(const std::string& user, uint32_t server)
    {
        // For user "ab" and server 1 the bytes are 03 02 00 61 62 01 00 00 00.
        return PayloadWriter().u8(3).bstr(user).u32(server).bytes();
    }
    static std::string createRole(const std::string& user, const std::string& name, uint32_t server)
    {
        // The first two single bytes are the job and sex that the login reply gives back later.
        return PayloadWriter().bstr(user).bstr(name).u8(2).u8(1).u8(2).u8(3).u32(server).bytes();
    }

    static BackendProcess* backend;
};

BackendProcess* NetBackendGameTest::backend = nullptr;

TEST_F(NetBackendGameTest, EchoesComeBackAsTheServerReadThem)
{
    const std::string big(4104, 'x');
    struct Case
    {
        uint16_t opcode;
        std::string payload;
        std::string expected;
    };
    // 0x2001 is opcode 1 with the bit 0x2000 set, which marks a deflated payload. The last case
    // shows that an empty payload is taken as empty even with the bit set, though it is no zlib
    // stream.
    const Case cases[] = {
        {1, "", ""},
        {1, "a", "a"},
        {1, big, big},
        // Deflated by the client: the server inflates, and answers the plain opcode.
        {0x2001, zlibCompress(big), big},
        {0x2001, "", ""},
    };
    for (const Case& c : cases) {
        const auto replies = exchange(c.opcode, c.payload);
        ASSERT_EQ(replies.size(), 1u) << c.opcode << " " << c.payload.size();
        EXPECT_EQ(replies[0].opcode, 1);
        EXPECT_EQ(replies[0].length, c.expected.size() + 4);
        EXPECT_EQ(replies[0].payload, c.expected);
    }
}

TEST_F(NetBackendGameTest, CompressedRepliesKeepTwoPlainBytesBeforeTheZlibStream)
{
    std::string payload = "\x0a\x0b";
    for (int i = 0; i < 4102; ++i)
        payload += static_cast<char>(i % 7);
    auto replies = exchange(2, payload);
    ASSERT_EQ(replies.size(), 1u);
    // The reply sets the bit 0x8000 on top of opcode 2, and does so even for the short reply below
    // that is not compressed.
    EXPECT_EQ(replies[0].opcode, 0x8002);
    EXPECT_LT(replies[0].payload.size(), payload.size());
    EXPECT_EQ(replies[0].payload.substr(0, 2), "\x0a\x0b");
    EXPECT_EQ(zlibUncompress(replies[0].payload.substr(2), 4102), payload.substr(2));

    // Too short for the two plain bytes: it goes as it is.
    replies = exchange(2, "z");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].opcode, 0x8002);
    EXPECT_EQ(replies[0].payload, "z");
}

TEST_F(NetBackendGameTest, ABurstComesInOneWrite)
{
    RawConnection connection(backend->gamePort());
    connection.send(encodeFrame(3, PayloadWriter().u16(3).u16(5).bytes()));
    // Three frames of 4 + 5 bytes make 27. Frame i counts up from i, so the second holds 01 02 03
    // 04 05.
    std::string stream = connection.receive(27, kWait);
    const std::vector<Frame> frames = kite::test::takeFrames(stream);
    ASSERT_EQ(frames.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].opcode, 3);
        EXPECT_EQ(frames[i].payload, std::string({char(i), char(i + 1), char(i + 2), char(i + 3), char(i + 4)}));
    }
}

TEST_F(NetBackendGameTest, ARoleIsCheckedCreatedAndLoggedInto)
{
    auto replies = exchange(9, checkRole("flow-user", 1));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].opcode, 9);
    EXPECT_EQ(replies[0].payload, std::string(1, '\x01')); // no role yet

    replies = exchange(10, createRole("flow-user", "Hero", 1));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].opcode, 10);
    PayloadReader created(replies[0].payload);
    EXPECT_EQ(created.u16(), 0u);
    const std::string uuid = created.bstr();
    EXPECT_EQ(uuid.size(), 32u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef"), std::string::npos) << uuid;
    EXPECT_EQ(created.bstr(), "Hero");
    EXPECT_EQ(created.remaining(), 0u);

    replies = exchange(9, checkRole("flow-user", 1));
    ASSERT_EQ(replies.size(), 1u);
    PayloadReader checked(replies[0].payload);
    EXPECT_EQ(checked.u8(), 0u);
    EXPECT_EQ(checked.bstr(), uuid);

    // The login reply is compressed: two plain bytes (the result), then the role in a zlib stream.
    replies = exchange(11, PayloadWriter().bstr(uuid).bytes());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].opcode, 0x800B);
    // Joining the plain bytes to the inflated rest lets one reader walk the reply. 4096 is only a
    // ceiling here; the string shrinks to the real size.
    PayloadReader login(replies[0].payload.substr(0, 2) + zlibUncompress(replies[0].payload.substr(2), 4096));
    EXPECT_EQ(login.u16(), 0u);
    EXPECT_EQ(login.bstr(), uuid);
    EXPECT_EQ(login.bstr(), "Hero");
    EXPECT_EQ(login.u8(), 2u); // job
    EXPECT_EQ(login.u8(), 1u); // sex
    EXPECT_EQ(login.u32(), 1u);
    EXPECT_EQ(login.bstr(), "Welcome, Hero.");
    // Failed reads give 0 or "" and the flag sticks, so this last check covers the reads above.
    EXPECT_FALSE(login.failed());
}

TEST_F(NetBackendGameTest, RoleCreationRefusals)
{
    // The first two cases depend on this role. at() throws if no reply came, which fails the test.
    ASSERT_EQ(PayloadReader(exchange(10, createRole("refuse-a", "Taken", 1)).at(0).payload).u16(), 0u);
    struct Case
    {
        const char* what;
        std::string payload;
        unsigned result;
    };
    // The order matters: a refused creation leaves the user free, so refuse-c can succeed after
    // two refusals, while a success first would turn its other cases into second roles. The
    // 22-byte name is one three-byte UTF-8 character plus 19 letters, one byte under the length
    // that is refused.
    const Case cases[] = {
        {"a second role for the same user and server", createRole("refuse-a", "Other", 1), 1},
        {"a name taken on that server", createRole("refuse-b", "Taken", 1), 2},
        {"the same name on another server", createRole("refuse-b", "Taken", 2), 0},
        {"an empty name", createRole("refuse-c", "", 1), 3},
        {"a name of 23 bytes", createRole("refuse-c", std::string(23, 'n'), 1), 3},
        {"a name of 22 bytes", createRole("refuse-c", "\xe5\x90\x8d" + std::string(19, 'n'), 1), 0},
        {"a server not in the list", createRole("refuse-d", "Nobody", 99), 4},
        {"a message cut short", PayloadWriter().bstr("refuse-d").bstr("Short").u8(1).bytes(), 4},
    };
    for (const Case& c : cases) {
        const auto replies = exchange(10, c.payload);
        ASSERT_EQ(replies.size(), 1u) << c.what;
        PayloadReader reply(replies[0].payload);
        EXPECT_EQ(reply.u16(), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(reply.remaining(), 0u) << c.what;
        }
    }
}

TEST_F(NetBackendGameTest, RoleCheckAndLoginRefusals)
{
    struct Case
    {
        const char* what;
        uint16_t opcode;
        std::string payload;
        uint16_t replyOpcode;
        std::string reply;
    };
    // Explicit lengths keep the zero byte in the literals. A refused login still carries a zlib
    // stream, of empty data, after its two result bytes. The cut login has one byte where a string
    // length needs two.
    const Case cases[] = {
        {"check on a server not in the list", 9, checkRole("nobody", 77), 9, std::string(1, '\x02')},
        {"check cut short", 9, PayloadWriter().u8(1).bstr("nobody").bytes(), 9, std::string(1, '\x02')},
        {"login with an unknown uuid", 11, PayloadWriter().bstr("0123").bytes(), 0x800B,
         std::string("\x01\x00", 2) + zlibCompress("")},
        {"login cut short", 11, std::string(1, '\x05'), 0x800B, std::string("\x02\x00", 2) + zlibCompress("")},
    };
    for (const Case& c : cases) {
        const auto replies = exchange(c.opcode, c.payload);
        ASSERT_EQ(replies.size(), 1u) << c.what;
        EXPECT_EQ(replies[0].opcode, c.replyOpcode) << c.what;
        EXPECT_EQ(replies[0].payload, c.reply) << c.what;
    }
}

// The demo's broadcast: the text asked for, or the demo's own line for none.
TEST_F(NetBackendGameTest, ABroadcastComesBackOnItsOpcode)
{
    const auto given = exchange(12, PayloadWriter().bstr("Server restarts at noon").bytes());
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].opcode, 12);
    EXPECT_EQ(given[0].payload, PayloadWriter().bstr("Server restarts at noon").bytes());
    const auto own = exchange(12, "");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].payload, PayloadWriter().bstr("Broadcast: the demo server greets every pilot.").bytes());
}

TEST_F(NetBackendGameTest, OpcodesWithoutAnAnswerGetNoneAndTheConnectionStays)
{
    RawConnection connection(backend->gamePort());
    // Both frames leave in one send. With "after" as the first reply, the opcode before it got no
    // answer ahead of it.
    connection.send(encodeFrame(0x0777, "??") + encodeFrame(1, "after"));
    const auto replies = receiveFrames(connection, 1, kWait);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, "after");
    EXPECT_FALSE(connection.ended());
}

TEST_F(NetBackendGameTest, TheServerEndsTheConnectionWhenAskedOrGivenAFrameShorterThanItsHeader)
{
    // The second request is written by hand because encodeFrame() always adds the 4 header bytes
    // and cannot announce a length of 2.
    const std::string cases[] = {encodeFrame(5, ""), std::string("\x02\x00\x01\x00", 4)};
    for (const std::string& request : cases) {
        RawConnection connection(backend->gamePort());
        connection.send(request);
        EXPECT_TRUE(connection.waitForEnd(kWait));
    }
}

TEST_F(NetBackendGameTest, TheJournalRecordsEachFrameAsSentAndAsRead)
{
    RawConnection connection(backend->gamePort());
    connection.send(encodeFrame(0x2001, zlibCompress("journal-me")));
    ASSERT_EQ(receiveFrames(connection, 1, kWait).size(), 1u);
    // 8193 is 0x2001, the opcode as sent; 1 is the same without the flag bit. The payload is the
    // hex of the inflated text, starting 6a 6f 75 for "jou".
    EXPECT_TRUE(backend->waitForJournal(
        {"\"service\": \"game\"", "\"wire_opcode\": 8193", "\"opcode\": 1", "\"payload\": \"6a6f75726e616c2d6d65\""}));
}

} // namespace
