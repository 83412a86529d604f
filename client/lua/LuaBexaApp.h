#pragma once

struct lua_State;

// Registers "BexaApp" (getInstance, notifyAppEvent) and "BexaAppData" (getTag, getValue), both
// engine objects under "kt.Ref".
int lua_register_BexaApp(lua_State* L);
