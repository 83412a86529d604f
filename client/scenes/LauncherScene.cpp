/*
 * Runs the launcher from update check to login. The updater made in init reports through three
 * callbacks that become script events, and a successful check also loads the saved accounts. The
 * role check, role creation and login requests are packed into a TransMsg, mostly from the shared
 * _loginInfo, and the first two replies write the uuid back into it for a later login. onEnter
 * puts the receivers for those replies in place and onExit removes them. The updater can be null,
 * so the methods here test it before use.
 */
#include "scenes/LauncherScene.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/EventCustom.h"
#include "base/Log.h"
#include "base/UserDefault.h"
#include "game/BexaApp.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/NetUrl.h"
#include "net/TransMsg.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "update/LocalDB.h"

using namespace kite;

namespace {

const char kClassName[] = "LauncherScene";

GameSceneView* makeLauncher()
{
    return LauncherScene::createScene();
}

// Lets a file name be appended whether or not the configured URL ends in a slash: "a/b" becomes
// "a/b/" and "a/b/" stays as it is. An empty URL stays empty.
std::string withSlash(std::string url)
{
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

// The decimal value of the text's leading number, 0 when there is none.
long long decimal(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

LauncherScene::LoginInfo LauncherScene::_loginInfo;
RuntimeScene LauncherScene::classLauncherScene = {kClassName, &makeLauncher, &GameSceneBase::classGameSceneBase,
                                                  nullptr};
static GAME_SCENE_CLASSINIT s_initLauncherScene(&LauncherScene::classLauncherScene);

LauncherScene* LauncherScene::createScene()
{
    auto* scene = new (std::nothrow) LauncherScene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

// "7,abc" gives platform number 7 and label "abc"; "7" alone leaves the label as it was. The
// number has to fit 0 to 255, because the cast keeps only the low byte: 300 would be stored as 44.
void LauncherScene::initSDKPlatformInfo(const std::string& text)
{
    _loginInfo.osType = 2;
    std::vector<std::string> parts;
    LocalDB::strtoken2Vec(text.c_str(), ",", parts, nullptr, nullptr);
    if (parts.empty()) {
        _loginInfo.platformNumber = static_cast<unsigned char>(decimal(text));
        return;
    }
    _loginInfo.platformNumber = static_cast<unsigned char>(decimal(parts[0]));
    if (parts.size() > 1)
        _loginInfo.channelLabel = parts[1];
}

// The lookup goes through findGameServerById each time it is called, so it follows an updater
// replaced by retryUpdate and gives null while there is none.
LauncherScene::LauncherScene()
    : _accounts(_loginInfo,
                [this](int serverId) -> const GameFileUtils::GameServer* { return findGameServerById(serverId); })
{
}

LauncherScene::~LauncherScene()
{
    // The updater may outlive the scene while its worker finishes; it must not call back here.
    if (_updater) {
        _updater->setDelegate(nullptr, false);
        _updater->release();
    }
}

bool LauncherScene::init()
{
    if (!GameSceneBase::init())
        return false;
    // The path and its directory come before makeUpdater, which hands the path to the new updater.
    // An updater that cannot be made does not fail init.
    _storagePath = FileUtils::getInstance()->getWritablePath() + "update/";
    GameFileUtils::createDirectory(_storagePath.c_str());
    makeUpdater();
    return true;
}

void LauncherScene::makeUpdater()
{
    NetUrl* urls = NetUrl::getInstance();
    const std::string versionFileUrl = withSlash(urls->getVisionUrl()) + "update.xml";
    const std::string serverListUrl = withSlash(urls->getSvrlistUrl()) + "serverlist.xml";
    const std::string packageUrl = withSlash(urls->getAssetsUrl());
    // These callbacks capture this scene, so whoever lets the updater go has to detach its
    // delegate first, as the destructor and retryUpdate do.
    _updater = GameFileUtils::create(
        packageUrl, versionFileUrl, _storagePath,
        [this](int code, const std::string& text) { onUpdateError(code, text); },
        [this](int percent, const std::string& text) { onUpdateProgress(percent, text); },
        [this] { onUpdateSuccess(); });
    if (_updater) {
        _updater->retain();
        _updater->setServerListPath(serverListUrl);
        _background->addChild(_updater);
        _updater->setSearchPath();
    }
}

bool LauncherScene::retryUpdate()
{
    if (_updater && _updater->isBusy())
        return false;
    // A failed list fetch ends the old updater's checks for good, so the retry starts afresh.
    if (_updater) {
        // The delegate is cut first so that the old updater cannot report into the scene while it
        // is replaced. Then it leaves the background, and release gives up the reference taken in
        // makeUpdater.
        _updater->setDelegate(nullptr, false);
        _updater->removeFromParent();
        _updater->release();
        _updater = nullptr;
    }
    makeUpdater();
    if (!_updater)
        return false;
    _updater->update();
    return true;
}

void LauncherScene::onEnter()
{
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        SDK_LOGOUT_EVENT, [this](EventCustom* event) { onSDKLogout(event); });

    // A receiver already registered under either number is left in place. Those made here call
    // back into this object, which is why onExit unregisters both.
    GameSession* session = GameSession::getInstance();
    if (!session->isExistProtocol(CREATE_ROLE)) {
        auto* receiver = new NetCallbackDelegate(CREATE_ROLE);
        session->registerProtocolCallback(CREATE_ROLE, receiver);
        receiver->setNativeCallback([this](TransMsg& reply, unsigned short) { handleCreateRole(reply); });
    }
    if (!session->isExistProtocol(CHECK_ROLE)) {
        auto* receiver = new NetCallbackDelegate(CHECK_ROLE);
        session->registerProtocolCallback(CHECK_ROLE, receiver);
        receiver->setNativeCallback([this](TransMsg& reply, unsigned short) { handleCheckRole(reply); });
    }

    GameSceneBase::onEnter();
    // The check starts last, once the receivers are in place and "LauncherSceneOnEnter" has been
    // raised.
    if (_updater)
        _updater->update();
}

void LauncherScene::onExit()
{
    Director::getInstance()->getEventDispatcher()->removeCustomEventListeners(SDK_LOGOUT_EVENT);
    GameSession* session = GameSession::getInstance();
    session->unregisterProtocolCallback(CREATE_ROLE);
    session->unregisterProtocolCallback(CHECK_ROLE);
    // The accounts are written before the script hears of the exit, and both happen before the
    // base raises its own exit event.
    _accounts.saveRegistedInfoToFile();
    sendScriptEvent("LAUNCHER_SCENE_ON_EXIT", nullptr);
    // Has to precede the base's onExit, whose last step drops unused textures: a texture that only
    // a cached frame kept in use can then go too.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    GameSceneBase::onExit();
}

RuntimeScene* LauncherScene::getRuntimeScene() const
{
    return &classLauncherScene;
}

void LauncherScene::onMemoryWarning(EventCustom* event)
{
    (void)event;
    sendScriptEvent("MEMORY_WARNING", nullptr);
}

void LauncherScene::onUpdateProgress(int percent, const std::string& text)
{
    TransMsg message;
    message.writeInt(percent);
    message.writeBSTR(text);
    sendScriptEvent("LAUNCHER_PROGRESS", &message);
}

void LauncherScene::onUpdateError(int code, const std::string& text)
{
    // "No new version" arrives through the error callback but counts as success: the script gets
    // no LAUNCHER_ERROR and the accounts are loaded as after an update.
    if (code == GameFileUtils::NO_NEW_VERSION) {
        onUpdateSuccess();
        return;
    }
    // The script hears two events for a failure: progress back at 0 with the error text, then the
    // error with its code.
    onUpdateProgress(0, text);
    TransMsg message;
    message.writeInt(code);
    message.writeBSTR(text);
    sendScriptEvent("LAUNCHER_ERROR", &message);
}

void LauncherScene::onUpdateSuccess()
{
    // Sent before the accounts are read, so its handler cannot count on them yet; DEFAULT_SERVER
    // comes after they are loaded.
    sendScriptEvent("LOADING_SUCCESS", nullptr);
    _accounts.getRegistedInfoFromFile();
    _accounts.readLastAccount();

    const std::string host = UserDefault::getInstance()->getStringForKey("morvi_host", "");
    // Without an updater to search, the script is told position 0.
    int position = 0;
    if (_updater)
        _updater->findGameServerByName(host, position);
    TransMsg message;
    message.writeInt(position);
    sendScriptEvent("DEFAULT_SERVER", &message);

    // After reloginGame, the foreground event is held back until an update check has succeeded.
    if (_relogin)
        BexaApp::getInstance()->notifyAppEvent("AppWillEnterForeground");
}

intptr_t LauncherScene::decodeLogoutCode(const EventCustom* event)
{
    return event ? reinterpret_cast<intptr_t>(event->getUserData()) : 0;
}

void LauncherScene::onSDKLogout(EventCustom* event)
{
    const intptr_t code = decodeLogoutCode(event);
    // Compared at full width, before the cast to int: where intptr_t has 64 bits, 4294967297 would
    // shrink to 1 and pass for a logout by the channel.
    if (code != SDK_LOGOUT_BY_CHANNEL && code != SDK_LOGOUT_LOGIN_FAILED) {
        log("LauncherScene: \"%s\" with an unknown code %lld, ignored", SDK_LOGOUT_EVENT, static_cast<long long>(code));
        return;
    }
    TransMsg message;
    message.writeInt(static_cast<int>(code));
    sendScriptEvent("SDK_LOGOUT", &message);
}

// Checks again with the existing updater, where retryUpdate would build a new one.
void LauncherScene::reloginGame()
{
    if (!_updater)
        return;
    _relogin = true;
    _updater->update();
}

int LauncherScene::getGameServerNum() const
{
    return _updater ? _updater->getServerNum() : 0;
}

GameFileUtils::GameServer* LauncherScene::getGameServer(int index) const
{
    // The range test keeps a script's index inside the list. Do not keep the returned pointer
    // across retryUpdate, which lets go of the updater it came from.
    if (!_updater || index < 0 || index >= _updater->getServerNum())
        return nullptr;
    return _updater->getGameSever(index);
}

GameFileUtils::GameServer* LauncherScene::findGameServerById(int id) const
{
    return _updater ? _updater->findGameServerByID(id) : nullptr;
}

// Gives 0 for an index outside the list. requestLogin takes 0 to mean the uuid in the login
// record, so test the id before passing it on.
int LauncherScene::getGameServerId(int index) const
{
    const GameFileUtils::GameServer* server = getGameServer(index);
    return server ? server->id : 0;
}

std::string LauncherScene::getGameServerName(int index) const
{
    const GameFileUtils::GameServer* server = getGameServer(index);
    return server ? server->name : std::string();
}

bool LauncherScene::isGameServerHot(int index) const
{
    const GameFileUtils::GameServer* server = getGameServer(index);
    return server && server->hot;
}

std::string LauncherScene::getVersion() const
{
    if (!_updater)
        return std::string();
    std::string version = _updater->getVersion();
    return version.empty() ? _updater->getInstallVersion() : version;
}

void LauncherScene::checkRoleByIMEI(int serverId)
{
    // The order and width of the writes are the message's layout and must match what the server
    // reads; handleCheckRole takes the reply.
    TransMsg message;
    message.writeByte(_loginInfo.platformNumber);
    message.writeBSTR(_loginInfo.userId);
    message.writeDWord(static_cast<unsigned int>(serverId));
    GameSession::getInstance()->sendData(CHECK_ROLE, 0, message);
}

void LauncherScene::requestCreateRole(int serverId, const char* roleName, unsigned char job, unsigned char sex)
{
    // Unlike the role check, the user id comes first here and the platform number near the end. A
    // null role name is sent as an empty one.
    TransMsg message;
    message.writeBSTR(_loginInfo.userId);
    message.writeBSTR(roleName ? roleName : "");
    message.writeByte(job);
    message.writeByte(sex);
    message.writeByte(_loginInfo.osType);
    message.writeByte(_loginInfo.platformNumber);
    message.writeDWord(static_cast<unsigned int>(serverId));
    GameSession::getInstance()->sendData(CREATE_ROLE, 0, message);
}

void LauncherScene::requestLogin(int serverId)
{
    std::string uuid;
    // Server 0 uses the uuid now in the login record, any other id that of its saved account.
    // Without such an account the request still goes out, with an empty uuid.
    if (serverId == 0) {
        uuid = _loginInfo.uuid;
    } else if (const LoginInfo* account = _accounts.findRegistedInfoByServerIndex(serverId)) {
        uuid = account->uuid;
    }
    TransMsg message;
    message.writeBSTR(uuid);
    GameSession::getInstance()->sendData(LOGIN, 0, message);
}

void LauncherScene::handleCheckRole(TransMsg& reply)
{
    const unsigned char result = reply.readByte();
    if (result != 0)
        _loginInfo.uuid.clear();
    else
        _loginInfo.uuid = reply.readStringByBSTR();
    TransMsg message;
    // The first byte tells the script whether a uuid is missing, the second is the server's
    // result. Result 0 with a uuid gives 0, 0; result 0 with an empty uuid gives 1, 0; result 3
    // gives 1, 3.
    message.writeByte(_loginInfo.uuid.empty() ? 1 : 0);
    message.writeByte(result);
    sendScriptEvent("CHECK_ROLE_SUCCESS", &message);
}

void LauncherScene::handleCreateRole(TransMsg& reply)
{
    const unsigned short result = reply.readWord();
    // On success the uuid is read off first, so the script receives only the bytes behind it. On
    // failure the record keeps its old uuid and everything after the result word is passed on.
    if (result == 0)
        _loginInfo.uuid = reply.readStringByBSTR();
    TransMsg message;
    message.writeWord(result);
    message.writeData(reply.remainData(), reply.remainSize());
    sendScriptEvent("CREATE_ROLE_SUCCESS", &message);
}

bool LauncherScene::tryConnectToServer(int serverId)
{
    // Neither a saved account nor a listed server: there is nowhere to connect to, and the record
    // would still name the previous server.
    if (!_accounts.isRegistedInfo(serverId) && !findGameServerById(serverId))
        return false;
    // Must run before connecting, since the address and port are read from the record.
    // GameScene::tryConnectServer later reads the same record.
    _accounts.fillLoginInfoForServer(serverId);
    return GameSession::getInstance()->connectServer(_loginInfo.url, _loginInfo.getServerPort());
}
