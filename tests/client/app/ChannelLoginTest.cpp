/*
 * Covers a login from both ends: the request sent to the check endpoint and the judgement of its
 * reply, then the local channel that supplies the user. The request is tested by decoding its body
 * again, the replies by a table of status codes and bodies. The channel tests write a channel.json
 * into a temporary folder, set environment variables and compare the order of the callbacks. No
 * test needs a server.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/LocalLoginChannel.h"
#include "app/LoginVerifier.h"
#include "base/Base64.h"
#include "support/PrintCase.h"
#include "support/TempFolder.h"

namespace {

using kite::test::TempFolder;

// What the request body carries, decoded as the endpoint decodes it.
std::string decodeBody(const std::string& body)
{
    EXPECT_EQ(body.compare(0, 4, "str="), 0) << body;
    unsigned char* out = nullptr;
    // The first four characters are the form field's name and equals sign; the rest is base64.
    const int length = kite::base64Decode(reinterpret_cast<const unsigned char*>(body.data() + 4),
                                          static_cast<unsigned int>(body.size() - 4), &out);
    // Built with an explicit length, because the decoded bytes are not taken to end in a zero.
    std::string text(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    std::free(out);
    return text;
}

TEST(ChannelLoginTest, TheRequestIsCompactJsonInOrderThenBase64)
{
    const LoginSdkUser user{"u-1", "t0k", "ch"};
    const std::string body = LoginVerifier::requestBody(user, "kite-demo");
    // Some base64 encoders break long lines; here the body has to stay on one line.
    EXPECT_EQ(body.find('\n'), std::string::npos);
    EXPECT_EQ(decodeBody(body), R"({"userId":"u-1","token":"t0k","channel":"ch","productCode":"kite-demo"})");
    EXPECT_EQ(LoginVerifier::requestUrl("http://127.0.0.1:8000"), "http://127.0.0.1:8000/pondra/sid_callback.php");
}

// Every byte count modulo 3 exercises a different base64 tail; quotes, backslashes and control
// characters stay inside their JSON string and leave the other keys alone.
TEST(ChannelLoginTest, AwkwardTokensAreEscapedAndTheOtherKeysKeepTheirValues)
{
    // The sixth token tries to close its string and add a second userId. If it were pasted in
    // unescaped, the JSON would still parse but hold another key.
    const std::vector<std::string> tokens = {
        "a\"b", "\"", "back\\slash", "line\nbreak\ttab", "\xE4\xB8\xAD", "\"},\"userId\":\"admin", "",
        "x",    "xy", "xyz"};
    for (const std::string& token : tokens) {
        const LoginSdkUser user{"user", token, "ch"};
        rapidjson::Document parsed;
        const std::string json = decodeBody(LoginVerifier::requestBody(user, "pc"));
        parsed.Parse(json.c_str(), json.size());
        ASSERT_FALSE(parsed.HasParseError()) << json;
        ASSERT_TRUE(parsed.IsObject());
        // Exactly four members, so no token has added a key of its own.
        EXPECT_EQ(parsed.MemberCount(), 4u);
        // Compares by length as well, where a C string would end at the first zero byte.
        EXPECT_EQ(std::string(parsed["token"].GetString(), parsed["token"].GetStringLength()), token);
        EXPECT_STREQ(parsed["userId"].GetString(), "user");
        EXPECT_STREQ(parsed["channel"].GetString(), "ch");
        EXPECT_STREQ(parsed["productCode"].GetString(), "pc");
    }
}

struct ReplyCase
{
    // Becomes part of the test's name, so it has to be unique and keep to letters, digits and
    // underscores.
    const char* name;
    long status;
    const char* body;
    bool accepted;
    const char* reason; // part of it
};
KITE_PRINT_CASE_BY_NAME(ReplyCase)

class ChannelLoginReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ChannelLoginReplyTest, OnlyAnAcceptanceOfTheSameUserLogsIn)
{
    const ReplyCase& c = GetParam();
    // The last argument is the user who asked to log in; a reply that accepts someone else must
    // not count.
    const LoginVerdict verdict = LoginVerifier::judgeReply(c.status, c.body, "u-1");
    EXPECT_EQ(verdict.accepted, c.accepted);
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
}

// An acceptance needs status 200, a JSON object, the result "ok" and the same userId. The
// server_error body would pass on its own, so its reason shows that the status is judged before
// the body.
const ReplyCase kReplies[] = {
    {"accepted", 200, R"({"result":"ok","userId":"u-1"})", true, ""},
    {"rejected_with_reason", 200, R"({"result":"rejected","reason":"unknown token"})", false,
     "rejected: unknown token"},
    {"rejected_without_reason", 200, R"({"result":"no"})", false, "rejected"},
    {"other_user", 200, R"({"result":"ok","userId":"u-2"})", false, "another user"},
    {"no_user", 200, R"({"result":"ok"})", false, "another user"},
    {"server_error", 500, R"({"result":"ok","userId":"u-1"})", false, "HTTP 500"},
    {"bad_request", 400, R"({"result":"bad request"})", false, "HTTP 400"},
    {"empty", 200, "", false, "not a JSON object"},
    {"not_json", 200, "ok", false, "not a JSON object"},
    {"array", 200, R"(["ok"])", false, "not a JSON object"},
    {"result_not_text", 200, R"({"result":1,"userId":"u-1"})", false, "no result"},
    {"truncated", 200, R"({"result":"ok","userId":"u-)", false, "not a JSON object"},
};

INSTANTIATE_TEST_SUITE_P(Replies, ChannelLoginReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelLoginTest, NoAddressIsARefusalWithoutARequest)
{
    const LoginVerdict verdict = LoginVerifier::verify("", LoginSdkUser{"u", "t", "c"}, "p");
    EXPECT_FALSE(verdict.accepted);
    // The reason is the way to tell this refusal from a request that was sent and failed.
    EXPECT_NE(verdict.reason.find("no login check address"), std::string::npos);
}

// Records what the channel calls back.
struct Calls : LoginSdkCallback
{
    // One list for all the callbacks, so a comparison checks their order and also that nothing
    // else was called.
    std::vector<std::string> seen;
    LoginSdkUser user;
    void onSdkInitialised() override { seen.push_back("init"); }
    void onSdkInitFailed() override { seen.push_back("init failed"); }
    void onLoginSucceeded(const LoginSdkUser& u) override
    {
        user = u;
        seen.push_back("login");
    }
    void onLoginFailed(const std::string& reason) override { seen.push_back("login failed: " + reason); }
    void onLoggedOut() override { seen.push_back("logout"); }
};

// Unsets the channel's variables for the test and puts back what was there.
class LocalLoginChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copied into a string before unsetenv, which may invalidate the pointer that getenv
            // returned.
            saved.emplace_back(name, value ? value : "");
            // Keeps a variable that was set but empty apart from one that was not set; saved holds
            // an empty string for both.
            present.push_back(value != nullptr);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        // Both lists were filled in the same loop, so index i means the same variable in each.
        for (size_t i = 0; i < saved.size(); ++i) {
            if (present[i])
                setenv(saved[i].first.c_str(), saved[i].second.c_str(), 1);
            else
                unsetenv(saved[i].first.c_str());
        }
    }

    static constexpr const char* kNames[] = {"KITE_CHANNEL_USER_ID", "KITE_CHANNEL_TOKEN", "KITE_CHANNEL_ID",
                                             "KITE_CHANNEL_LABEL"};
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<bool> present;
    // GoogleTest builds a new fixture object for each test, so each starts with its own folder.
    TempFolder folder;
};

TEST_F(LocalLoginChannelTest, TheFileGivesTheUserAndTheEnvironmentWins)
{
    folder.write("channel.json", R"({"userId":"file-user","token":"file-token","channel":"c7","label":"demo"})");
    {
        // Built after the file is written, with the four variables unset, so the values below can
        // come just from the file.
        LocalLoginChannel channel(folder.path());
        EXPECT_EQ(channel.channelLabel(), "demo");
        Calls calls;
        channel.init(&calls);
        channel.login("", &calls);
        channel.logout("", &calls);
        EXPECT_EQ(calls.seen, (std::vector<std::string>{"init", "login", "logout"}));
        EXPECT_EQ(calls.user.userId, "file-user");
        EXPECT_EQ(calls.user.token, "file-token");
        EXPECT_EQ(calls.user.channelId, "c7");
    }
    setenv("KITE_CHANNEL_TOKEN", "env-token", 1);
    setenv("KITE_CHANNEL_LABEL", "env-label", 1);
    // A new channel, built after the variables are set, so the test does not depend on when they
    // are read.
    LocalLoginChannel channel(folder.path());
    Calls calls;
    channel.login("", &calls);
    // The override works field by field: the token and label come from the environment, while the
    // user still comes from the file.
    EXPECT_EQ(calls.user.userId, "file-user");
    EXPECT_EQ(calls.user.token, "env-token");
    EXPECT_EQ(channel.channelLabel(), "env-label");
    channel.setExtendedRoleData("{\"roleId\":\"1\"}");
    EXPECT_EQ(channel.getRoleData(), "{\"roleId\":\"1\"}");
}

TEST_F(LocalLoginChannelTest, WithoutAUserTheLoginFails)
{
    LocalLoginChannel channel(folder.path());
    // The folder holds no channel.json. That is not an error: the label falls back to a default
    // and init succeeds, and it is the login that fails.
    EXPECT_EQ(channel.channelLabel(), "local");
    Calls calls;
    channel.init(&calls);
    channel.login("", &calls);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"init", "login failed: no channel user is configured"}));

    // A user id without a token is not enough and gives the same reason as no user at all.
    setenv("KITE_CHANNEL_USER_ID", "only-user", 1);
    LocalLoginChannel noToken(folder.path());
    Calls more;
    noToken.login("", &more);
    EXPECT_EQ(more.seen, (std::vector<std::string>{"login failed: no channel user is configured"}));
}

// A broken file fails the initialisation and its text (which may hold the token) is not quoted.
TEST_F(LocalLoginChannelTest, AnUnreadableFileFailsTheInitialisation)
{
    // The text stops inside the token string, so the parser fails with the token right at the
    // point of the error.
    folder.write("channel.json", R"({"userId":"u","token":"secret-token)");
    LocalLoginChannel channel(folder.path());
    Calls calls;
    channel.init(&calls);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"init failed"}));
    EXPECT_EQ(channel.getConfigError().find("secret-token"), std::string::npos);
    // The message names the file, so that it can be found and corrected, without quoting its
    // content.
    EXPECT_NE(channel.getConfigError().find("channel.json"), std::string::npos);
}

} // namespace
