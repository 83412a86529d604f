/*
 * Sends messages through the facade to a backend process over HTTP and checks the way back, then
 * checks that shutting down drops the network manager. A reply is delivered while the director's
 * loop turns, so a test has to pump the loop instead of just waiting. The manager is a
 * process-wide instance, which each test configures anew and TearDown destroys.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <chrono>
#include <string>
#include <thread>

#include "client/mvc/MvcTestSupport.h"
#include "client/net/NetTestSupport.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/NetRecvCallbackDelegate.h"
#include "game/NetRecvCommand.h"
#include "net/NetManager.h"
#include "net/ProtocolUtils.h"
#include "support/BackendProcess.h"

using namespace kite;

namespace {

// "net_send" through the HTTP manager to the fake backend's platform endpoint, the reply back as
// "net_recv" to the receiver of its tag.
class NetHttpCommands : public test::HeadlessDirectorFixture
{
protected:
    NetHttpCommands() : HeadlessDirectorFixture("http-commands", 32, 32) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        ASSERT_TRUE(backend.running()) << backend.error();
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        NetManager::getInstance()->setType(1);
        // The address is set for each test because a newly made manager starts with an empty one.
        NetManager::getInstance()->setUrl(backend.httpUrl() + "/plat/");
    }
    void TearDown() override
    {
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        NetManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }
    // Turns the loop up to 500 times with a 20 ms sleep after each turn, so it gives up after a
    // little over 10 seconds. The final call counts a condition that came true in the last turn.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    test::BackendProcess backend;
    test::FacadeNetEvents wiring;
    AppFacade* facade = nullptr;
};

TEST_F(NetHttpCommands, AMessageGoesOutAndItsReplyComesBackByTag)
{
    auto* command = dynamic_cast<NetRecvCommand*>(&facade->retrieveCommand(CAppConsts::NET_RECV));
    ASSERT_NE(command, nullptr);
    std::string reply;
    auto* receiver = new NetRecvCallbackDelegate();
    // The data is taken by its length, not up to a zero byte. The lambda refers to the local
    // reply, so it must not be called after the test body ends.
    receiver->callback = [&reply](const char* tag, const char* data, unsigned int length, unsigned char) {
        reply = std::string(tag) + "=" + std::string(data, length);
    };
    ASSERT_TRUE(command->registerProtocolCallback("echo", receiver));
    Mvc::test::Log log;
    facade->registerMediator(
        new Mvc::test::TestMediator("watcher", {CAppConsts::SHOW_WAITING, CAppConsts::HIDE_WAITING}, &log));

    ProtocolUtils body("echo", "hello", 0);
    facade->sendNotification(CAppConsts::NET_SEND, &body, "");
    // Checked before the loop is pumped: the waiting notice is sent during the send call itself,
    // and the hiding one only once the reply is in.
    EXPECT_EQ(log, (Mvc::test::Log{"watcher:register", "watcher:show_waiting"}));
    ASSERT_TRUE(pumpUntil([&reply] { return !reply.empty(); }));
    EXPECT_EQ(reply, "echo=hello");
    EXPECT_EQ(log, (Mvc::test::Log{"watcher:register", "watcher:show_waiting", "watcher:hide_waiting"}));
    delete facade->removeMediator("watcher");
}

// "shut_down" drops the HTTP manager and the game session; a second finds nothing to drop, and
// later use makes new, unconfigured ones.
TEST_F(NetHttpCommands, ShutDownTwiceDestroysOnce)
{
    // The static pointer is read directly because getInstance would create a manager and hide the
    // fact that there was none.
    ASSERT_NE(NetManager::sm_pInstance, nullptr);
    facade->sendNotification(CAppConsts::SHUTDOWN, nullptr, "");
    EXPECT_EQ(NetManager::sm_pInstance, nullptr);
    facade->sendNotification(CAppConsts::SHUTDOWN, nullptr, "");
    EXPECT_EQ(NetManager::sm_pInstance, nullptr);
    EXPECT_EQ(NetManager::getInstance()->getUrl(), "");
}

} // namespace
