#pragma once

struct lua_State;

// Registers the game's scenes for scripts: "GameSceneBase" (its script handler and layers),
// "GameScene" and "LauncherScene" (server list, accounts, role messages), and the facade's
// scene calls on "AppFacade" (getInstance, translateSceneByMediator, getCurrentGameScene).
int lua_register_GameScenes(lua_State* L);
