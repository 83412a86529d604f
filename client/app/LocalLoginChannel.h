#pragma once

#include <string>

#include "app/LoginSdk.h"

// A channel without a user interface of its own: its user comes from configuration. The
// environment (KITE_CHANNEL_USER_ID, KITE_CHANNEL_TOKEN, KITE_CHANNEL_ID, KITE_CHANNEL_LABEL) wins
// over the file channel.json in the writable folder ({"userId", "token", "channel", "label"}).
// Callbacks come at once, on the calling thread.
class LocalLoginChannel : public LoginSdk
{
public:
    static constexpr const char* kFileName = "channel.json";
    static constexpr const char* kDefaultLabel = "local";

    // Reads the configuration now; writableFolder holds channel.json.
    explicit LocalLoginChannel(const std::string& writableFolder);

    std::string channelLabel() const override { return _label; }
    void init(LoginSdkCallback* callback) override;
    void login(const std::string& customInfo, LoginSdkCallback* delegate) override;
    void logout(const std::string& customInfo, LoginSdkCallback* delegate) override;
    void setExtendedRoleData(const std::string& json) override { _roleData = json; }

    const std::string& getRoleData() const { return _roleData; }
    bool hasUser() const { return !_user.userId.empty() && !_user.token.empty(); }
    // Why the file could not be read; empty when it was read or is absent.
    const std::string& getConfigError() const { return _configError; }

private:
    LoginSdkUser _user;
    std::string _label = kDefaultLabel;
    std::string _roleData;
    std::string _configError;
};
