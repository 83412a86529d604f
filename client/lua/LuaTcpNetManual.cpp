#include "lua/LuaTcpNetManual.h"

#include "lua/LuaBexaApp.h"
#include "lua/LuaGameScenes.h"
#include "lua/LuaHttpUtils.h"
#include "lua/LuaNetUtils.h"

int tolua_TcpNetManual_open(lua_State* L)
{
    lua_register_BexaApp(L);
    lua_register_NetUtils(L);
    lua_register_GameScenes(L);
    lua_register_HttpUtils(L);
    return 1;
}
