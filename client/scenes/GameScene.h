#pragma once

#include "scenes/GameSceneBase.h"

// The scene the game is played in; its content comes from the scripts. It can reconnect to the
// login record's server and log the role in again.
class GameScene : public GameSceneBase
{
public:
    static RuntimeScene classGameScene;

    static GameScene* createScene();

    GameScene() = default;
    ~GameScene() override = default;

    bool init() override;
    RuntimeScene* getRuntimeScene() const override;

    // Connects the game session to the login record's server; blocks while it connects.
    bool tryConnectServer();
    // Message 11 with the login record's uuid.
    void relogin();
};
