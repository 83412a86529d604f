#include "lua/LuaTcpNetManual.h"

#include "lua/LuaBexaApp.h"

int tolua_TcpNetManual_open(lua_State* L)
{
    lua_register_BexaApp(L);
    return 1;
}
