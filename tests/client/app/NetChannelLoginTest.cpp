/*
 * Runs the client shell headless against a demo backend process and checks what a channel login
 * leaves behind in the controller, the launcher's record, the progress view, the log and the
 * backend's journal. The fixture's launch starts the backend, prepares channel.json and brings the
 * controller up, so it has to run before anything touches either of them. Time is moved by hand:
 * login asks and starts the delay, and advance feeds seconds to the scheduler until the check has
 * been made. Logout events are collected by a listener, so a test can tell a refused check from a
 * failed channel.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/LocalLoginChannel.h"
#include "app/ProgressOverlay.h"
#include "base/EventCustom.h"
#include "base/Scheduler.h"
#include "lua/ChannelLoginCalls.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "scenes/LauncherScene.h"
#include "support/BackendProcess.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace kite;
using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::LogCapture;
using kite::test::TempFolder;

namespace {

// The digest as 64 lowercase hex digits. The tests look for it in the backend's journal, which
// shows that a token arrived byte for byte without searching for its text.
std::string sha256Hex(const std::string& text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    // Two digits and the terminating null that snprintf writes.
    char two[3];
    for (unsigned char byte : digest) {
        // The zero padding matters: byte 10 must give "0a", or the digits after it would shift and
        // the text would be shorter than 64.
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

// Makes a JSON string by putting a backslash before quotes and backslashes, so a"b comes out as
// "a\"b". Other characters pass through as they are, which is enough for the printable values used
// here.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The shell launched headless on a channel whose user comes from channel.json, with the login
// check pointed at the demo backend; "sdk_logout_event" codes are recorded.
class NetChannelLogin : public ::testing::Test
{
protected:
    // The backend comes first because the login settings need its address. An empty userId writes
    // no channel.json, so a file the test put in the folder beforehand stays in place.
    void launch(const std::string& userId, const std::string& token, const std::string& productCode = "kite-demo",
                const BackendOptions& options = BackendOptions())
    {
        backend = std::make_unique<BackendProcess>(options);
        ASSERT_TRUE(backend->running()) << backend->error();
        if (!userId.empty())
            folder.write("channel.json", "{\"userId\":" + jsonString(userId) + ",\"token\":" + jsonString(token) +
                                             ",\"channel\":\"c1\"}");
        controller = std::make_unique<AppController>(std::make_unique<LocalLoginChannel>(folder.path()));
        controller->loginSettings().baseUrl = backend->httpUrl();
        controller->loginSettings().productCode = productCode;
        AppController::LaunchOptions headless;
        headless.width = 120;
        headless.height = 80;
        headless.headless = true;
        ASSERT_TRUE(controller->didFinishLaunching(headless)) << controller->getLaunchError();
        // The listener holds the fixture's address; TearDown shuts the engine down while the
        // fixture still exists.
        Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            AppController::SDK_LOGOUT_EVENT,
            [this](EventCustom* event) { logoutCodes.push_back(int(LauncherScene::decodeLogoutCode(event))); });
    }
    void TearDown() override
    {
        // Destroyed here while the engine is still up, not later with the members. A test that has
        // already reset it loses nothing, as resetting an empty pointer does nothing.
        controller.reset();
        shutdownEngine();
    }
    // Moves the scheduler alone: no frame is drawn and no real time has to pass.
    void advance(float seconds) { Director::getInstance()->getScheduler()->update(seconds); }
    // As a script asks (JniUtil) in a frame: the delay's clock starts with the next frame's update.
    void login()
    {
        SDKLogin();
        advance(0.0f);
    }
    // Picks the journal's login entries by plain text search, so the match depends on the space
    // after the colon.
    std::vector<std::string> loginLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : backend->journal())
            if (line.find("\"service\": \"login\"") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // Declared first and so destroyed last, after the backend and the controller that was given
    // its path.
    TempFolder folder;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<AppController> controller;
    // Decoded codes in order of arrival.
    std::vector<int> logoutCodes;
};

// The delay is one second: after 0.5 nothing has been sent, and after 0.5 + 0.6 = 1.1 the request
// has gone out and its answer has been handled, all before advance returns.
TEST_F(NetChannelLogin, AnAcceptedLoginStoresTheUserAfterTheDelay)
{
    launch("player-7", "tok-123");
    ASSERT_TRUE(controller->isInit());
    EXPECT_EQ(controller->getPlatformInfo(), "10,local");
    // The launcher's login record takes the platform and the channel, and later the user.
    EXPECT_EQ(LauncherScene::getPlatformId(), 10);
    EXPECT_EQ(LauncherScene::getSubPlatformType(), "local");
    EXPECT_EQ(LauncherScene::_loginInfo.osType, 2);
    // Capturing starts after the launch, so the lines examined below come from the login itself.
    LogCapture log;
    login();
    advance(0.5f);
    EXPECT_TRUE(loginLines().empty());
    advance(0.6f);
    EXPECT_TRUE(controller->isLogin());
    EXPECT_EQ(controller->getLoginUserId(), "player-7");
    EXPECT_EQ(LauncherScene::_loginInfo.userId, "player-7");
    EXPECT_EQ(controller->getProgressView(), nullptr);
    EXPECT_EQ(Director::getInstance()->getNotificationNode(), nullptr);
    EXPECT_TRUE(log.contains("login success-------player-7"));
    EXPECT_TRUE(log.contains("requestURL:" + backend->httpUrl() + "/pondra/sid_callback.php"));
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;

    const std::vector<std::string> lines = loginLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"accepted\": true"), std::string::npos) << lines[0];
    // The match covers the order of the fields as well as their names.
    EXPECT_NE(lines[0].find(R"("keys": ["userId", "token", "channel", "productCode"])"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(sha256Hex("tok-123")), std::string::npos) << lines[0];
}

// The token reaches the check whole (its digest matches) and the other fields are untouched.
TEST_F(NetChannelLogin, ATokenWithQuotesArrivesIntact)
{
    // Pasted in without escaping, the first quote would end the JSON string and the tail would
    // read as a second userId, "admin". The checks below expect one string and the user left as
    // player-q.
    const std::string token = "a\"b\\\"c\",\"userId\":\"admin";
    launch("player-q", token);
    LogCapture log;
    login();
    advance(1.1f);
    EXPECT_TRUE(controller->isLogin());
    EXPECT_EQ(controller->getLoginUserId(), "player-q");
    const std::vector<std::string> lines = loginLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(sha256Hex(token)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"userId\": \"player-q\""), std::string::npos) << lines[0];
    // The token's first three characters are enough to notice it, even in a line that shows just
    // its beginning.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("a\"b"), std::string::npos) << line;
}

// One way for the login check to fail, and the text the player should then see.
struct RefusalCase
{
    // Becomes the end of the test's name, so it keeps to letters, digits and underscores.
    const char* name;
    const char* productCode;
    const char* backendLogin; // "reject" or ""
    bool stopBackend;
    // A part of the failure text, not the whole of it.
    const char* reason;
};

class NetChannelLoginRefusal : public NetChannelLogin, public ::testing::WithParamInterface<RefusalCase>
{
};

// A refusal, or no answer at all, leaves the player logged out with the reason on the progress
// view, which goes a few seconds later; the token is in no log line.
TEST_P(NetChannelLoginRefusal, LeavesThePlayerLoggedOutAndShowsWhy)
{
    const RefusalCase& c = GetParam();
    BackendOptions options;
    options.login = c.backendLogin;
    launch("player-r", "secret-r", c.productCode, options);
    // Stopped after the launch, which needs a running backend; the controller keeps the address,
    // but nobody answers there.
    if (c.stopBackend)
        backend->stop();
    LogCapture log;
    login();
    advance(1.1f);
    EXPECT_FALSE(controller->isLogin());
    EXPECT_EQ(controller->getLoginUserId(), "");
    EXPECT_NE(controller->getLoginFailure().find(c.reason), std::string::npos) << controller->getLoginFailure();
    ASSERT_NE(controller->getProgressView(), nullptr);
    EXPECT_TRUE(controller->getProgressView()->isShown());
    EXPECT_EQ(controller->getProgressView()->getDetailText(), controller->getLoginFailure());
    EXPECT_TRUE(log.contains("login check failed: " + controller->getLoginFailure()));
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("secret-r"), std::string::npos) << line;
    // A failed check raises no logout event, unlike a failure of the channel's own login.
    EXPECT_TRUE(logoutCodes.empty());

    // As in login, an update of zero starts the clock of the view's timer, so the next step counts
    // in full.
    advance(0.0f);
    advance(AppController::kFailureShownSeconds + 0.1f);
    EXPECT_EQ(controller->getProgressView(), nullptr);
    EXPECT_EQ(Director::getInstance()->getNotificationNode(), nullptr);
}

// The second row leaves the backend accepting logins and gets its refusal from the product code
// alone.
const RefusalCase kRefusals[] = {
    {"rejected", "kite-demo", "reject", false, "rejected: logins are refused"},
    {"wrong_product", "other-product", "", false, "rejected: wrong product code"},
    {"unreachable", "kite-demo", "", true, "could not be reached"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, NetChannelLoginRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call runs its own delay. With the calls at 0 and 0.3, the time 1.1 is past the first delay
// but 0.8 into the second, so one request is out; at 1.4 the second has waited 1.1 and follows.
TEST_F(NetChannelLogin, TwoCallsWithinTheSecondAskTwice)
{
    launch("player-2", "tok-2");
    login();
    advance(0.3f);
    login();
    advance(0.8f);
    EXPECT_EQ(loginLines().size(), 1u);
    advance(0.3f);
    EXPECT_EQ(loginLines().size(), 2u);
    EXPECT_TRUE(controller->isLogin());
}

TEST_F(NetChannelLogin, LogoutOnlyAfterAVerifiedLoginAndItClearsTheUser)
{
    launch("player-o", "tok-o");
    LogCapture log;
    // Before a verified login the call does nothing: no event and no log line.
    AppController::SDKLoginout();
    EXPECT_TRUE(logoutCodes.empty());
    EXPECT_FALSE(log.contains("logout......"));

    login();
    advance(1.1f);
    ASSERT_TRUE(controller->isLogin());
    SDKLoginout();
    // The event has arrived by the time the call returns, with no update in between.
    EXPECT_EQ(logoutCodes, (std::vector<int>{1}));
    EXPECT_EQ(controller->getLoginUserId(), "");
    EXPECT_TRUE(log.contains("logout......"));
    // Logged out by the channel, still counted as logged in: a second logout asks again.
    AppController::SDKLoginout();
    EXPECT_EQ(logoutCodes, (std::vector<int>{1, 1}));
    // With the shell gone the scripts' calls reach nothing.
    controller.reset();
    // Destroying the controller takes the installed calls away, so the SDKLoginout below adds no
    // third code.
    EXPECT_EQ(ChannelLoginCalls::installed(), nullptr);
    SDKLoginout();
    EXPECT_EQ(logoutCodes, (std::vector<int>{1, 1}));
}

// Without a user the channel's login fails: the launcher hears 2, and nothing is sent.
TEST_F(NetChannelLogin, AChannelFailureRaisesTheLogoutEventWithTwo)
{
    // An empty user leaves the folder without channel.json, so the channel has nobody to log in.
    launch("", "");
    LogCapture log;
    login();
    advance(1.1f);
    EXPECT_EQ(logoutCodes, (std::vector<int>{2}));
    EXPECT_TRUE(log.contains("login fail"));
    EXPECT_TRUE(loginLines().empty());
    EXPECT_FALSE(controller->isLogin());
}

// A channel that never initialised drops the login, which the scripts must ask for again.
TEST_F(NetChannelLogin, ALoginBeforeTheInitialisationIsDropped)
{
    // Written before the launch, whose empty userId leaves it alone, so the channel meets text it
    // cannot parse.
    folder.write("channel.json", "{not json");
    launch("", "");
    EXPECT_FALSE(controller->isInit());
    LogCapture log;
    login();
    advance(1.1f);
    EXPECT_TRUE(log.contains("waiting init gaming"));
    // The drop shows in the log alone: no event, no request.
    EXPECT_TRUE(logoutCodes.empty());
    EXPECT_TRUE(loginLines().empty());
}

// Numbers go out as quoted texts, 42 as "42"; a quote inside a value is escaped and UTF-8 bytes
// stay as they are.
TEST_F(NetChannelLogin, RoleDataGoesToTheChannelAsIndentedJsonOfTexts)
{
    launch("player-d", "tok-d");
    AppController::SDKNeedInfo("acc\"1", 42, "Hero", 7, 3, "Zone \xE4\xB8\x89", 1000, 2, "Guild");
    // The cast holds because launch gave the controller a LocalLoginChannel.
    auto* channel = static_cast<LocalLoginChannel*>(controller->getSdk());
    const std::string& json = channel->getRoleData();
    EXPECT_NE(json.find('\n'), std::string::npos) << json;
    for (const char* pair :
         {R"("_id": "acc\"1")", R"("roleId": "42")", R"("roleName": "Hero")", R"("roleLevel": "7")", R"("zoneId": "3")",
          "\"zoneName\": \"Zone \xE4\xB8\x89\"", R"("balance": "1000")", R"("vip": "2")", R"("partyName": "Guild")"})
        EXPECT_NE(json.find(pair), std::string::npos) << pair << " in " << json;
}

} // namespace
