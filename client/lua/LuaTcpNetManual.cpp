/*
 * Opens the game's Lua API in three stages that share one lua_State. tolua_TcpNetManual_open
 * registers NetUtils and the creating half of RichTextInfo, then calls tolua_Game2Lua_open for the
 * remaining classes and the global constants, and last tolua_HttpNetManual_open for HttpUtils.
 * Each stage follows the same order: open tolua, declare type names, enter the global module,
 * register, leave it. The class bindings themselves are separate register functions that expect
 * the type names and the open module to be there.
 */
#include "lua/LuaTcpNetManual.h"

#include "lua.hpp"
#include "tolua++.h"

#include "lua/LuaGameClasses.h"

namespace {

// Every type name of the API but NetUtils and HttpUtils: its own classes, and the names that
// only check arguments, push results and serve as bases.
const char* const kTypeNames[] = {"AppFacade",
                                  "BasePanel",
                                  "Alert",
                                  "RuntimeMediator",
                                  "MEDIATOR_CLASSINIT",
                                  "RuntimeScene",
                                  "GAME_SCENE_CLASSINIT",
                                  "RuntimePanel",
                                  "PANEL_CLASSINIT",
                                  "GameSceneBase",
                                  "GameScene",
                                  "LauncherScene",
                                  "BaseMediator",
                                  "BaseSceneMediator",
                                  "MainMediator",
                                  "LauncherSceneMediator",
                                  "MusicManage",
                                  "NetUrl",
                                  "NetUrl::serverInfo",
                                  "NetManager",
                                  "ProtocolUtils",
                                  "TransMsg",
                                  "ByteReaderHelper",
                                  "GLoger",
                                  "ColorUtils",
                                  "GameFileUtils",
                                  "GameFileUtils::GameServer",
                                  "RichTextInfo",
                                  "Mvc::Interfaces::IProxy",
                                  "Mvc::Interfaces::IMediator",
                                  "Mvc::Patterns::Facade",
                                  "Mvc::Patterns::Proxy",
                                  "Mvc::Patterns::Mediator",
                                  "UIOperatorUtils",
                                  "BexaApp",
                                  "BexaAppData",
                                  "JniUtil",
                                  "kite::Node",
                                  "Node",
                                  "kite::Layer",
                                  "kite::Scene",
                                  "kite::Sprite",
                                  "kite::ui::Widget",
                                  "kite::Ref",
                                  "Ref",
                                  "kite::Value",
                                  "LayerColor",
                                  "private kite::Ref",
                                  "Mvc::Interfaces::ICommand",
                                  "Mvc::Interfaces::INotification",
                                  "virtual Mvc::Interfaces::IProxy",
                                  "virtual Mvc::Interfaces:IMediator",
                                  "const"};

} // namespace

// Leaves the global module before it calls the other two openers, since each of them enters and
// leaves that module on its own.
int tolua_TcpNetManual_open(lua_State* L)
{
    // Each opener calls tolua_open so that it can run first on a fresh state. tolua++ marks the
    // state as opened in the registry, so a repeated call changes nothing.
    tolua_open(L);
    tolua_usertype(L, "NetUtils");
    tolua_usertype(L, "GameSceneBase");
    tolua_usertype(L, "RichTextInfo");
    // RichTextInfo's base must exist before the class maps its inheritance.
    tolua_usertype(L, "kite::Ref");
    // A null module name stands for the global table: whatever is registered until the matching
    // tolua_endmodule becomes a global of the scripts.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_Game2Lua_register_NetUtils(L);
    // RichTextInfo is registered in two parts. This one comes first, and the parseString part is
    // added in tolua_Game2Lua_open, so the order of the two openers matters to anything that
    // expects the class to exist already.
    tolua_Game2Lua_register_RichTextInfo_create(L);
    tolua_endmodule(L);
    tolua_Game2Lua_open(L);
    tolua_HttpNetManual_open(L);
    return 1;
}

int tolua_Game2Lua_open(lua_State* L)
{
    tolua_open(L);
    // Metatables for all names are made up front, so the register calls below can refer to one
    // another's types in any order. Some names, such as "RichTextInfo" and "GameSceneBase", were
    // already declared by tolua_TcpNetManual_open; tolua_usertype leaves an existing metatable as
    // it is.
    for (const char* name : kTypeNames)
        tolua_usertype(L, name);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Constants become plain global numbers. Scripts may compare them with values that come from
    // native code, so a number changed here must be changed on the native side as well.
    tolua_constant(L, "TOUCH_EVENT_BEGAN", 0);
    tolua_constant(L, "TOUCH_EVENT_MOVED", 1);
    tolua_constant(L, "TOUCH_EVENT_ENDED", 2);
    tolua_constant(L, "TOUCH_EVENT_CANCELED", 3);
    tolua_Game2Lua_register_MusicManage(L);
    tolua_Game2Lua_register_NetUrl(L);
    tolua_Game2Lua_register_NetManager(L);
    tolua_Game2Lua_register_ProtocolUtils(L);
    tolua_Game2Lua_register_TransMsg(L);
    tolua_Game2Lua_register_ByteReaderHelper(L);
    tolua_Game2Lua_register_globals(L);
    tolua_Game2Lua_register_GLoger(L);
    tolua_Game2Lua_register_ColorUtils(L);
    tolua_Game2Lua_register_GameFileUtils(L);
    tolua_Game2Lua_register_RichTextInfo_parseString(L);
    // The operation codes run from 0 to 6, with 0 kept for the unknown operation, so a script can
    // tell a code that was never set from UIOP_OPEN, which is 1.
    tolua_constant(L, "UIOP_UNKNOW", 0);
    tolua_constant(L, "UIOP_OPEN", 1);
    tolua_constant(L, "UIOP_CLOSE", 2);
    tolua_constant(L, "UIOP_HIDE", 3);
    tolua_constant(L, "UIOP_SHOW", 4);
    tolua_constant(L, "UIOP_ENABLE", 5);
    tolua_constant(L, "UIOP_DISENABLE", 6);
    tolua_constant(L, "EUI_BKG", 0);
    tolua_constant(L, "EUI_GUI", 1);
    tolua_constant(L, "EUI_TIP", 2);
    tolua_constant(L, "EUI_GUID", 3);
    // The message kinds start at 1, unlike the EUI_ values above, which start at 0. Code that
    // turns one of them into an index has to allow for the difference.
    tolua_constant(L, "EMSG_TIP", 1);
    tolua_constant(L, "EMSG_ALERT", 2);
    tolua_Game2Lua_register_BexaApp(L);
    tolua_Game2Lua_register_JniUtil(L);
    tolua_endmodule(L);
    return 1;
}

// Works alone as well as at the end of tolua_TcpNetManual_open, since it declares the one type
// name it needs.
int tolua_HttpNetManual_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "HttpUtils");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_Game2Lua_register_HttpUtils(L);
    tolua_endmodule(L);
    return 1;
}
