#pragma once

#include <string>

struct LoginSdkUser;

// What the game's login endpoint made of a channel login.
struct LoginVerdict
{
    bool accepted = false;
    // Why not, for the player and the log; never holds the token.
    std::string reason;
};

// Checks a channel login with the game's login endpoint: a POST of "str=" and the base64 of
// {"userId","token","channel","productCode"} to the base URL followed by kPath. The endpoint
// accepts with a 2xx reply holding the JSON object {"result":"ok","userId":<the same user>}.
class LoginVerifier
{
public:
    static constexpr const char* kPath = "/pondra/sid_callback.php";
    static constexpr long kTimeoutSeconds = 120;

    static std::string requestBody(const LoginSdkUser& user, const std::string& productCode);
    static std::string requestUrl(const std::string& baseUrl) { return baseUrl + kPath; }
    // The verdict on a reply that arrived with an HTTP status.
    static LoginVerdict judgeReply(long status, const std::string& body, const std::string& userId);
    // Posts and waits for the reply, up to timeoutSeconds. A transport failure is a rejection.
    static LoginVerdict verify(const std::string& baseUrl, const LoginSdkUser& user, const std::string& productCode,
                               long timeoutSeconds = kTimeoutSeconds);
};
