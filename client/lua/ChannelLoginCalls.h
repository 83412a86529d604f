#pragma once

#include <string>

// The channel login as the scripts' JniUtil reaches it. The platform shell serves it and
// installs itself while it runs; with none installed the calls do nothing.
class ChannelLoginCalls
{
public:
    virtual ~ChannelLoginCalls() = default;

    virtual void login() = 0;
    virtual void needInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                          const std::string& zoneName, int balance, int vip, const std::string& partyName) = 0;
    virtual void logout() = 0;

    // Not owned; null removes it.
    static void install(ChannelLoginCalls* calls);
    static ChannelLoginCalls* installed();
};

// The plain functions behind the scripts' JniUtil, passed to the installed calls.
void SDKLogin();
void SDKNeedInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                 const std::string& zoneName, int balance, int vip, const std::string& partyName);
void SDKLoginout();
