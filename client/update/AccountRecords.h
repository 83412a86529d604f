#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "update/GameFileUtils.h"

// The process's login record: the chosen server, the channel account and the role.
struct LoginInfo
{
    int serverId = 0;
    bool running = true;
    bool hot = true;
    std::string name;
    std::string url;
    std::string port;
    std::string dir;
    std::string userId;
    std::string uuid;
    std::string roleName;
    std::string MID;
    unsigned char job = 0;
    unsigned char sex = 0;
    unsigned char osType = 0;
    unsigned char platformNumber = 0;
    std::string channelLabel;

    void setServer(const GameFileUtils::GameServer& server);
    uint16_t getServerPort() const;
};

// The roles this device created or used, keyed by uuid, and their file "registed.data" in the
// writable folder: 93-byte records, no header.
class AccountRecords
{
public:
    static constexpr size_t kRecordSize = 93;
    using ServerLookup = std::function<const GameFileUtils::GameServer*(int serverId)>;

    // `login` is the login record whose user id picks the accounts; `servers` resolves server ids.
    AccountRecords(LoginInfo& login, ServerLookup servers);

    const LoginInfo* findRegistedInfoByServerIndex(int serverId) const;
    bool isRegistedInfo(int serverId) const { return findRegistedInfoByServerIndex(serverId) != nullptr; }
    void setRegistedInfoData(const char* roleName, unsigned char job, unsigned char sex);
    void deleteInvalidUser(int serverId);
    // Fills the login record for a server: from the account when there is one, else the server.
    void fillLoginInfoForServer(int serverId);
    // Role name, job, sex and uuid from the last-account keys.
    void readLastAccount();

    bool getRegistedInfoFromFile();
    int saveRegistedInfoToFile();

    const std::map<std::string, LoginInfo>& accounts() const { return _accounts; }
    static std::string filePath();

private:
    LoginInfo& _login;
    ServerLookup _servers;
    std::map<std::string, LoginInfo> _accounts;
    bool _fileOpen = false;
};
