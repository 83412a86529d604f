/*
 * Checks NetManager's error layout and its settings on their own, then sends real HTTP requests to
 * a backend process. In the backend tests the reply to sendMessage is not its return value: it
 * turns up later in the probe, as a tag, data and a code, while the test advances the scheduler by
 * hand. Failures take the same path under the tag "NET_ERROR", with the code, the original tag and
 * a reason packed into the data. The manager is a process-wide singleton, so the tests that use it
 * destroy it at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Scheduler.h"
#include "client/net/NetTestSupport.h"
#include "net/NetManager.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/BackendProcess.h"

using kite::test::BackendProcess;
using kite::test::hexOf;
using kite::test::NetRecvProbe;

namespace {

TEST(NetManagerTest, ErrorBodyLayout)
{
    // The code is four bytes, low byte first: 404 is 0x194, so 94 01 00 00. Each text follows a
    // two-byte count: 02 00 for "ab", 09 00 for "Not Found".
    EXPECT_EQ(hexOf(NetManager::errorBody("ab", 404, "Not Found")),
              "94 01 00 00 02 00 61 62 09 00 4E 6F 74 20 46 6F 75 6E 64");
    // Empty texts keep their zero counts, so the shortest body is 4 + 2 + 2 = 8 bytes.
    EXPECT_EQ(hexOf(NetManager::errorBody("", 0xFFFFFFFF, "")), "FF FF FF FF 00 00 00 00");
    // A text too long for its count is cut, so a reader still finds the end.
    const std::string body = NetManager::errorBody("t", 500, std::string(70000, 'e'));
    EXPECT_EQ(body.size(), 4u + 2 + 1 + 2 + 65535);
    // Offset 7 is past the code (4), the tag's count (2) and "t" (1), so these two bytes are the
    // reason's count, at its limit of 65535.
    EXPECT_EQ(hexOf(body.substr(7, 2)), "FF FF");
}

TEST(NetManagerTest, TypeAndUrl)
{
    NetManager* manager = NetManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, NetManager::getInstance());
    EXPECT_EQ(manager->getType(), NetManager::POST);
    EXPECT_EQ(manager->getUrl(), "");
    struct Case
    {
        int set;
        // Both 7 and -1 read back as 4, so a negative value does not fall to the nearest end, 0.
        int got;
    } cases[] = {{0, 0}, {3, 3}, {4, 4}, {7, 4}, {-1, 4}};
    for (const Case& c : cases) {
        manager->setType(c.set);
        EXPECT_EQ(manager->getType(), c.got) << c.set;
    }
    NetManager::destroyInstance();
    EXPECT_EQ(NetManager::sm_pInstance, nullptr);
}

class NetManagerBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.running()) << backend.error();
        manager = NetManager::getInstance();
        ASSERT_NE(manager, nullptr);
        // The base must end in a slash, because the tag is appended to it directly.
        manager->setUrl(backend.httpUrl() + "/plat/");
    }
    void TearDown() override
    {
        NetManager::destroyInstance();
        // These frames come after the manager is gone but before the engine shuts down, so work
        // still due on the scheduler can run while the engine exists.
        for (int i = 0; i < 10; ++i)
            frame();
        kite::shutdownEngine();
    }
    // Stands in for the main loop. The short real sleep gives the backend process time to answer
    // between updates.
    void frame()
    {
        kite::Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The count is the total since the test began, not the number of new messages, and a larger
    // total also passes.
    bool waitFor(size_t count)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (probe.seen.size() < count && std::chrono::steady_clock::now() < until)
            frame();
        return probe.seen.size() >= count;
    }

    BackendProcess backend;
    NetRecvProbe probe;
    NetManager* manager = nullptr;
};

TEST_F(NetManagerBackend, ReplyComesBackUnderItsTag)
{
    // The body is taken as a C string, so it ends at the embedded zero and five bytes go out.
    ASSERT_TRUE(manager->sendMessage("echo", "hello\0ignored", true));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(probe.seen[0].tag, "echo");
    EXPECT_EQ(probe.seen[0].data, "hello");
    EXPECT_EQ(probe.seen[0].code, 0);
    // The URL is the base followed by the tag, nothing in between.
    EXPECT_TRUE(backend.waitForJournal({"\"platform\"", "\"tag\": \"echo\"", "\"size\": 5"}));
}

TEST_F(NetManagerBackend, AnEmptyBodyIsSentWithoutData)
{
    ASSERT_TRUE(manager->sendMessage("echo", "", true));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(probe.seen[0].tag, "echo");
    EXPECT_EQ(probe.seen[0].data, "");
    EXPECT_TRUE(backend.waitForJournal({"\"platform\"", "\"size\": 0"}));
}

TEST_F(NetManagerBackend, StatusOutside2xxArrivesAsNetError)
{
    ASSERT_TRUE(manager->sendMessage("no-such-tag", "x", true));
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(probe.withTag("no-such-tag").size(), 0u);
    ASSERT_EQ(probe.seen[0].tag, "NET_ERROR");
    EXPECT_EQ(probe.seen[0].data, NetManager::errorBody("no-such-tag", 404, "Not Found"));
}

TEST_F(NetManagerBackend, TransportFailureArrivesAsNetError)
{
    // The port is read while the backend still runs; once it stops, the request goes to a port it
    // no longer serves.
    const int port = backend.httpPort();
    backend.stop();
    manager->setUrl("http://127.0.0.1:" + std::to_string(port) + "/plat/");
    ASSERT_TRUE(manager->sendMessage("echo", "x", true));
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(probe.seen[0].tag, "NET_ERROR");
    // The fields must be read in the order errorBody writes them: code, tag, reason. The wording
    // of the reason is left open.
    TransMsg body(probe.seen[0].data.data(), static_cast<int>(probe.seen[0].data.size()));
    EXPECT_EQ(body.readDWord(), 0xFFFFFFFFu); // the engine's -1
    EXPECT_EQ(body.readStringByBSTR(), "echo");
    EXPECT_NE(body.readStringByBSTR(), "");
}

TEST_F(NetManagerBackend, AnEmptyBaseUrlSendsNothing)
{
    manager->setUrl("");
    EXPECT_FALSE(manager->sendMessage("echo", "x", true));
    // Keeps pumping for a while, so that a request sent in spite of the false result would have
    // time to show up.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(probe.seen.empty());
}

} // namespace
