#pragma once

#include <cstdint>
#include <string>

#include "scenes/GameSceneBase.h"
#include "update/AccountRecords.h"
#include "update/GameFileUtils.h"

class TransMsg;

// The first scene: runs the self-updater and turns its reports into script events, loads the
// saved accounts, and carries the role check (9), role creation (10) and login (11) over the
// game session.
class LauncherScene : public GameSceneBase
{
public:
    using LoginInfo = ::LoginInfo;

    // The channel's logout event carries one of these codes in its user-data pointer, which
    // points nowhere: the script hears the code.
    static constexpr const char* SDK_LOGOUT_EVENT = "sdk_logout_event";
    static constexpr int SDK_LOGOUT_BY_CHANNEL = 1;
    static constexpr int SDK_LOGOUT_LOGIN_FAILED = 2;
    static void* encodeLogoutCode(intptr_t code) { return reinterpret_cast<void*>(code); }
    // The code an event carries, whatever it is; 0 without an event.
    static intptr_t decodeLogoutCode(const kite::EventCustom* event);
    static constexpr unsigned short CHECK_ROLE = 9;
    static constexpr unsigned short CREATE_ROLE = 10;
    static constexpr unsigned short LOGIN = 11;

    // The process's one login record.
    static LoginInfo _loginInfo;
    static RuntimeScene classLauncherScene;

    static LauncherScene* createScene();

    // "<platform number>,<channel label>" from the platform shell.
    static void initSDKPlatformInfo(const std::string& text);
    static int getPlatformId() { return _loginInfo.platformNumber; }
    static const std::string& getSubPlatformType() { return _loginInfo.channelLabel; }
    static const std::string& getMID() { return _loginInfo.MID; }

    LauncherScene();
    ~LauncherScene() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    RuntimeScene* getRuntimeScene() const override;
    void onMemoryWarning(kite::EventCustom* event) override;

    // The updater's reports, on the main thread.
    void onUpdateProgress(int percent, const std::string& text);
    void onUpdateError(int code, const std::string& text);
    void onUpdateSuccess();
    void onSDKLogout(kite::EventCustom* event);
    // Back in the foreground with the launcher current: check for updates again.
    void reloginGame();
    // After a failed update: checks again with a fresh updater. False while a check still runs.
    bool retryUpdate();

    int getGameServerNum() const;
    GameFileUtils::GameServer* getGameServer(int index) const;
    GameFileUtils::GameServer* findGameServerById(int id) const;
    int getGameServerId(int index) const;
    std::string getGameServerName(int index) const;
    bool isGameServerHot(int index) const;
    std::string getVersion() const;

    bool isValidIMEI() const { return _loginInfo.userId.empty(); }
    void checkRoleByIMEI(int serverId);
    void requestCreateRole(int serverId, const char* roleName, unsigned char job, unsigned char sex);
    void requestLogin(int serverId);
    void handleCheckRole(TransMsg& reply);
    void handleCreateRole(TransMsg& reply);
    bool tryConnectToServer(int serverId);

    bool isRegistedInfo(int serverId) const { return _accounts.isRegistedInfo(serverId); }
    void setRegistedInfoData(const char* roleName, unsigned char job, unsigned char sex)
    {
        _accounts.setRegistedInfoData(roleName, job, sex);
    }
    void deleteInvalidUser(int serverId) { _accounts.deleteInvalidUser(serverId); }
    void enterGameSuccess() { _accounts.saveRegistedInfoToFile(); }

    GameFileUtils* getUpdater() const { return _updater; }
    const std::string& getStoragePath() const { return _storagePath; }
    AccountRecords& accounts() { return _accounts; }
    bool isRelogin() const { return _relogin; }

private:
    void makeUpdater();

    bool _relogin = false;
    // Held: it is a child of the background, which scripts reach and may empty.
    GameFileUtils* _updater = nullptr;
    std::string _storagePath;
    AccountRecords _accounts;
};
