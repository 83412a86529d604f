/*
 * Ties the playing scene to the login record that the launcher fills in. The class record's
 * factory builds the scene through createScene, and both network methods read
 * LauncherScene::_loginInfo when called, so it must already hold the server address and the uuid.
 */
#include "scenes/GameScene.h"

#include <new>

#include "net/GameSession.h"
#include "net/TransMsg.h"
#include "scenes/LauncherScene.h"

namespace {

const char kClassName[] = "GameScene";

GameSceneView* makeGameScene()
{
    return GameScene::createScene();
}

} // namespace

RuntimeScene GameScene::classGameScene = {kClassName, &makeGameScene, &GameSceneBase::classGameSceneBase, nullptr};
static GAME_SCENE_CLASSINIT s_initGameScene(&GameScene::classGameScene);

GameScene* GameScene::createScene()
{
    auto* scene = new (std::nothrow) GameScene();
    // A scene whose init fails is deleted below, so callers get an autoreleased scene or null.
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool GameScene::init()
{
    return GameSceneBase::init();
}

RuntimeScene* GameScene::getRuntimeScene() const
{
    return &classGameScene;
}

bool GameScene::tryConnectServer()
{
    const LauncherScene::LoginInfo& login = LauncherScene::_loginInfo;
    return GameSession::getInstance()->connectServer(login.url, login.getServerPort());
}

void GameScene::relogin()
{
    TransMsg message;
    message.writeBSTR(LauncherScene::_loginInfo.uuid);
    GameSession::getInstance()->sendData(LauncherScene::LOGIN, 0, message);
}
