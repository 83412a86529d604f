#pragma once

#include <string>

// A user the channel's login vouches for. The token is a secret: it goes to the login check only.
struct LoginSdkUser
{
    std::string userId;
    std::string token;
    std::string channelId;
};

// What the channel's login SDK calls back.
class LoginSdkCallback
{
public:
    virtual ~LoginSdkCallback() = default;

    virtual void onSdkInitialised() = 0;
    virtual void onSdkInitFailed() = 0;
    virtual void onLoginSucceeded(const LoginSdkUser& user) = 0;
    virtual void onLoginFailed(const std::string& reason) = 0;
    virtual void onLoggedOut() = 0;
};

// The distribution channel's login SDK, as the client uses it.
class LoginSdk
{
public:
    virtual ~LoginSdk() = default;

    // The channel label handed to the launcher with the platform type.
    virtual std::string channelLabel() const = 0;
    // Answers later through onSdkInitialised or onSdkInitFailed.
    virtual void init(LoginSdkCallback* callback) = 0;
    // Runs the channel's login; answers through onLoginSucceeded or onLoginFailed.
    virtual void login(const std::string& customInfo, LoginSdkCallback* delegate) = 0;
    // Answers through onLoggedOut.
    virtual void logout(const std::string& customInfo, LoginSdkCallback* delegate) = 0;
    // The player's role data, a JSON object.
    virtual void setExtendedRoleData(const std::string& json) = 0;
};
