/*
 * Exposes the game's scene classes and application facade to Lua through tolua++.
 * lua_register_GameScenes declares the types and attaches the C functions to their class tables;
 * from then on Lua calls those functions directly. A binding checks its arguments on the Lua
 * stack, takes the native object from slot 1 unless it is a class-level call, forwards to that
 * object and returns the number of results it pushed. The LauncherScene calls that take at most
 * numbers share launcherCall for the checks, and the GameSceneBase getters share sceneGetter.
 * Failed checks go through argumentError or invalidSelf, which raise a Lua error instead of
 * calling the native method.
 */
#include "lua/LuaGameScenes.h"

#include <string>
#include <typeinfo>

#include "lua.hpp"
#include "tolua++.h"

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "app/AppFacade.h"
#include "base/SaturatingConversions.h"
#include "lua/LuaBasicConversions.h"
#include "lua/ToluaFix.h"
#include "scenes/GameScene.h"
#include "scenes/LauncherScene.h"

namespace {

// The leading "#f" is a tolua_error code, not message text: it marks a function argument error and
// makes tolua add the argument position with the found and expected type, all read from err. So
// err must have been filled by a failed tolua_is... check before this is called. The raised error
// unwinds to the nearest protected Lua call; the returned 0 lets bindings write the call as their
// return expression.
int argumentError(lua_State* L, const char* member, tolua_Error* err)
{
    const std::string text = std::string("#ferror in function '") + member + "'.";
    tolua_error(L, text.c_str(), err);
    return 0;
}

// Has no "#" prefix, so tolua_error raises the text as it stands and needs no err. It covers the
// case where the type check passed but the pointer held by the Lua value is null.
int invalidSelf(lua_State* L, const char* member)
{
    const std::string text = std::string("invalid 'self' in function '") + member + "'";
    tolua_error(L, text.c_str(), nullptr);
    return 0;
}

// Lua numbers are doubles here, and a plain cast of an out-of-range double to int is undefined in
// C++, hence the conversion helper. The fallback is used only when the stack has no such slot, so
// an omitted optional argument becomes 0 by default.
int intAt(lua_State* L, int index, int fallback = 0)
{
    return kite::detail::toIntSaturating(tolua_tonumber(L, index, fallback));
}

// The object of an instance call; engine objects are pushed by their Ref address.
template <class T> T* selfOf(lua_State* L, const char*)
{
    // tolua hands back a void*, which carries no type. Casting it to Ref* first and then down to T
    // lets the compiler apply any offset between T and its Ref base; a direct cast to T* would be
    // wrong wherever that offset is not zero. It does no runtime type check, so callers must test
    // the type before and the result for null after.
    return static_cast<T*>(static_cast<kite::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

// The 0 marks the argument as required. On failure err records slot 1 and the expected type, ready
// for argumentError.
bool isSelf(lua_State* L, const char* type, tolua_Error* err)
{
    return tolua_isusertype(L, 1, type, 0, err) != 0;
}

// Callers name T explicitly, so a derived pointer is converted to that base before it reaches
// object_to_luaval. The type string should be one that lua_register_GameScenes declares.
template <class T> void pushObject(lua_State* L, const char* type, T* object)
{
    object_to_luaval<T>(L, type, object);
}

// ---- GameSceneBase

int tolua_Game2Lua_GameSceneBase_registeScriptFunctionHandler00(lua_State* L)
{
    tolua_Error err;
    if (!isSelf(L, "GameSceneBase", &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "registeScriptFunctionHandler", &err);
    auto* self = selfOf<GameSceneBase>(L, "GameSceneBase");
    if (!self)
        return invalidSelf(L, "registeScriptFunctionHandler");
    // toluafix_ref_function stores the Lua function in the registry and returns an integer id for
    // it. The scene receives that id, not the function, and the registry entry keeps the function
    // from being collected.
    self->registeScriptFunctionHandler(toluafix_ref_function(L, 2, 0));
    return 0;
}

// The getter is a template argument, so each wrapper below gets its own instance and a getter with
// a different signature fails to compile. The self check asks for "const GameSceneBase" because
// the getters are const; tolua_usertype declares a const variant beside each type and lets the
// plain type pass for it, so ordinary scenes are accepted too.
template <class R, R* (GameSceneBase::*Getter)() const>
int sceneGetter(lua_State* L, const char* member, const char* resultType)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "const GameSceneBase", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, member, &err);
    auto* self = selfOf<GameSceneBase>(L, "GameSceneBase");
    if (!self)
        return invalidSelf(L, member);
    pushObject<kite::Node>(L, resultType, (self->*Getter)());
    return 1;
}

int tolua_Game2Lua_GameSceneBase_getBackground00(lua_State* L)
{
    return sceneGetter<kite::Sprite, &GameSceneBase::getBackground>(L, "getBackground", "kite::Sprite");
}
int tolua_Game2Lua_GameSceneBase_getUILayer00(lua_State* L)
{
    // The native result is a LayerColor, but Lua is given the name kite::Layer, since LayerColor
    // is not among the types declared at registration. The two getters below do the same.
    return sceneGetter<kite::LayerColor, &GameSceneBase::getUILayer>(L, "getUILayer", "kite::Layer");
}
int tolua_Game2Lua_GameSceneBase_getTipLayer00(lua_State* L)
{
    return sceneGetter<kite::LayerColor, &GameSceneBase::getTipLayer>(L, "getTipLayer", "kite::Layer");
}
int tolua_Game2Lua_GameSceneBase_getGuidLayer00(lua_State* L)
{
    return sceneGetter<kite::LayerColor, &GameSceneBase::getGuidLayer>(L, "getGuidLayer", "kite::Layer");
}
int tolua_Game2Lua_GameSceneBase_getStage00(lua_State* L)
{
    return sceneGetter<kite::Scene, &GameSceneBase::getStage>(L, "getStage", "kite::Scene");
}

// ---- GameScene

int tolua_Game2Lua_GameScene_createScene00(lua_State* L)
{
    tolua_Error err;
    // A class-level call: slot 1 must be the class table itself, so Lua writes
    // GameScene:createScene() with a colon. With a dot, slot 1 would be empty and the check would
    // fail.
    if (!tolua_isusertable(L, 1, "GameScene", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "createScene", &err);
    pushObject<GameSceneBase>(L, "GameSceneBase", GameScene::createScene());
    return 1;
}

int tolua_Game2Lua_GameScene_tryConnectServer00(lua_State* L)
{
    tolua_Error err;
    // The check asks for GameScene, not its base, so another kind of GameSceneBase is refused
    // before selfOf casts to GameScene without a check.
    if (!isSelf(L, "GameScene", &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "tryConnectServer", &err);
    auto* self = selfOf<GameScene>(L, "GameScene");
    if (!self)
        return invalidSelf(L, "tryConnectServer");
    tolua_pushboolean(L, self->tryConnectServer());
    return 1;
}

int tolua_Game2Lua_GameScene_relogin00(lua_State* L)
{
    tolua_Error err;
    if (!isSelf(L, "GameScene", &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "relogin", &err);
    auto* self = selfOf<GameScene>(L, "GameScene");
    if (!self)
        return invalidSelf(L, "relogin");
    self->relogin();
    return 0;
}

// ---- LauncherScene: members with no argument or with numbers only

enum class Arg
{
    none,
    number,
    // May be left out by the caller; the binding then supplies the default through intAt.
    optionalNumber,
};

// Checks self and up to `count` numeric arguments; false after raising the error.
bool launcherCall(lua_State* L, const char* member, const char* selfType, std::initializer_list<Arg> args,
                  LauncherScene** self)
{
    tolua_Error err;
    // selfType is "const LauncherScene" for some callers and "LauncherScene" for others; a
    // non-const object satisfies both.
    bool ok = tolua_isusertype(L, 1, selfType, 0, &err) != 0;
    int index = 2;
    // Slot 1 is self, so arguments start at 2. The loop stops after the first mismatch, and the
    // check for surplus arguments is then skipped as well, so err still describes the first bad
    // argument.
    for (Arg arg : args) {
        if (!ok)
            break;
        if (arg == Arg::number)
            ok = tolua_isnumber(L, index, 0, &err) != 0;
        else if (arg == Arg::optionalNumber)
            ok = tolua_isnumber(L, index, 1, &err) != 0;
        ++index;
    }
    // index now points one past the last expected argument, and that slot must be empty. With
    // {Arg::number}, slot 2 is checked as a number and slot 3 must be absent; with an empty list,
    // slot 2 must be absent.
    ok = ok && tolua_isnoobj(L, index, &err);
    if (!ok) {
        argumentError(L, member, &err);
        return false;
    }
    *self = selfOf<LauncherScene>(L, "LauncherScene");
    // The type check looks at the kind of Lua value, not at the pointer in it, so null needs its
    // own test. Callers may use *self only when true is returned.
    if (!*self) {
        invalidSelf(L, member);
        return false;
    }
    return true;
}

int tolua_Game2Lua_LauncherScene_getVersion00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getVersion", "LauncherScene", {}, &self))
        return 0;
    // The local keeps the characters alive while Lua makes its own copy, so nothing native has to
    // outlive the call.
    const std::string version = self->getVersion();
    tolua_pushstring(L, version.c_str());
    return 1;
}

int tolua_Game2Lua_LauncherScene_getGameServerNum00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getGameServerNum", "const LauncherScene", {}, &self))
        return 0;
    tolua_pushnumber(L, self->getGameServerNum());
    return 1;
}

int tolua_Game2Lua_LauncherScene_getGameServerId00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getGameServerId", "const LauncherScene", {Arg::number}, &self))
        return 0;
    // The number is forwarded without a range check here, so which indexes are valid is up to
    // LauncherScene. The name, hot and connect calls below do likewise.
    tolua_pushnumber(L, self->getGameServerId(intAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_LauncherScene_getGameServerName00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getGameServerName", "const LauncherScene", {Arg::number}, &self))
        return 0;
    const std::string name = self->getGameServerName(intAt(L, 2));
    tolua_pushstring(L, name.c_str());
    return 1;
}

int tolua_Game2Lua_LauncherScene_isGameServerHot00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "isGameServerHot", "const LauncherScene", {Arg::number}, &self))
        return 0;
    tolua_pushboolean(L, self->isGameServerHot(intAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_LauncherScene_tryConnectToServer00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "tryConnectToServer", "LauncherScene", {Arg::number}, &self))
        return 0;
    tolua_pushboolean(L, self->tryConnectToServer(intAt(L, 2)));
    return 1;
}

int tolua_Game2Lua_LauncherScene_getMID00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getMID", "const LauncherScene", {}, &self))
        return 0;
    // getMID is static, yet Lua must still call it on a LauncherScene object, because launcherCall
    // checks self first. getPlatformId and getSubPlatformType work the same way.
    tolua_pushstring(L, LauncherScene::getMID().c_str());
    return 1;
}

int tolua_Game2Lua_LauncherScene_isValidIMEI00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "isValidIMEI", "LauncherScene", {}, &self))
        return 0;
    tolua_pushboolean(L, self->isValidIMEI());
    return 1;
}

int tolua_Game2Lua_LauncherScene_checkRoleByIMEI00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "checkRoleByIMEI", "LauncherScene", {Arg::number}, &self))
        return 0;
    self->checkRoleByIMEI(intAt(L, 2));
    return 0;
}

int tolua_Game2Lua_LauncherScene_isRegistedInfo00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "isRegistedInfo", "LauncherScene", {Arg::optionalNumber}, &self))
        return 0;
    // Calling with no argument gives the same result as passing 0: the check accepts the missing
    // slot 2 and intAt falls back to 0.
    tolua_pushboolean(L, self->isRegistedInfo(intAt(L, 2, 0)));
    return 1;
}

int tolua_Game2Lua_LauncherScene_setRegistedInfoData00(lua_State* L)
{
    tolua_Error err;
    // A string among the arguments does not fit launcherCall, which knows only numbers, so the
    // checks are written out. The || chain stops at the first failure, leaving err set for that
    // argument.
    if (!isSelf(L, "LauncherScene", &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !tolua_isnumber(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "setRegistedInfoData", &err);
    auto* self = selfOf<LauncherScene>(L, "LauncherScene");
    if (!self)
        return invalidSelf(L, "setRegistedInfoData");
    // Narrowing to unsigned char keeps the low eight bits: 255 passes unchanged, while 256 arrives
    // as 0 and 300 as 44. Lua callers should stay within 0 to 255.
    self->setRegistedInfoData(tolua_tostring(L, 2, ""), static_cast<unsigned char>(intAt(L, 3)),
                              static_cast<unsigned char>(intAt(L, 4)));
    return 0;
}

int tolua_Game2Lua_LauncherScene_requestLogin00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "requestLogin", "LauncherScene", {Arg::number}, &self))
        return 0;
    self->requestLogin(intAt(L, 2));
    return 0;
}

int tolua_Game2Lua_LauncherScene_requestCreateRole00(lua_State* L)
{
    tolua_Error err;
    if (!isSelf(L, "LauncherScene", &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isstring(L, 3, 0, &err) ||
        !tolua_isnumber(L, 4, 0, &err) || !tolua_isnumber(L, 5, 1, &err) || !tolua_isnoobj(L, 6, &err))
        return argumentError(L, "requestCreateRole", &err);
    auto* self = selfOf<LauncherScene>(L, "LauncherScene");
    if (!self)
        return invalidSelf(L, "requestCreateRole");
    // Slot 5 is optional and becomes 0 when left out; slots 2 to 4 are required. Both byte
    // arguments are narrowed as in setRegistedInfoData.
    self->requestCreateRole(intAt(L, 2), tolua_tostring(L, 3, ""), static_cast<unsigned char>(intAt(L, 4)),
                            static_cast<unsigned char>(intAt(L, 5, 0)));
    return 0;
}

int tolua_Game2Lua_LauncherScene_deleteInvalidUser00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "deleteInvalidUser", "LauncherScene", {Arg::number}, &self))
        return 0;
    self->deleteInvalidUser(intAt(L, 2));
    return 0;
}

int tolua_Game2Lua_LauncherScene_enterGameSuccess00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "enterGameSuccess", "LauncherScene", {}, &self))
        return 0;
    self->enterGameSuccess();
    return 0;
}

int tolua_Game2Lua_LauncherScene_getPlatformId00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getPlatformId", "LauncherScene", {}, &self))
        return 0;
    tolua_pushnumber(L, LauncherScene::getPlatformId());
    return 1;
}

int tolua_Game2Lua_LauncherScene_getSubPlatformType00(lua_State* L)
{
    LauncherScene* self = nullptr;
    if (!launcherCall(L, "getSubPlatformType", "const LauncherScene", {}, &self))
        return 0;
    tolua_pushstring(L, LauncherScene::getSubPlatformType().c_str());
    return 1;
}

int tolua_Game2Lua_LauncherScene_createScene00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "LauncherScene", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "createScene", &err);
    pushObject<GameSceneBase>(L, "GameSceneBase", LauncherScene::createScene());
    return 1;
}

// ---- AppFacade: the scene calls

int tolua_Game2Lua_AppFacade_getInstance00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "AppFacade", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getInstance", &err);
    // Pushed as a plain tolua user type, without the Ref handling used for scenes.
    // tolua_pushusertype gives Lua no ownership, so collecting the Lua value does not delete the
    // facade.
    tolua_pushusertype(L, AppFacade::getInstance(AppFacade::APP_FACADE_KEY), "AppFacade");
    return 1;
}

int tolua_Game2Lua_AppFacade_translateSceneByMediator00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "AppFacade", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isuserdata(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "translateSceneByMediator", &err);
    // Cast straight from void* with no Ref step, matching how getInstance pushes the facade.
    auto* self = static_cast<AppFacade*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "translateSceneByMediator");
    // The two strings are required. The last argument is an untyped pointer, null when omitted;
    // only its being userdata is checked, so the Lua side and the receiver must agree on what it
    // points to.
    self->translateSceneByMediator(tolua_tostring(L, 2, ""), tolua_tostring(L, 3, ""), tolua_touserdata(L, 4, nullptr));
    return 0;
}

int tolua_Game2Lua_AppFacade_getCurrentGameScene00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "AppFacade", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getCurrentGameScene", &err);
    auto* self = static_cast<AppFacade*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "getCurrentGameScene");
    pushObject<GameSceneBase>(L, "GameSceneBase", self->getCurrentGameScene());
    return 1;
}

} // namespace

// Must run on a Lua state before scripts use these classes. The order inside matters: tolua's
// tables first, then type names, then classes with their bases, then methods. Each
// tolua_beginmodule pushes a table that the matching tolua_endmodule pops, so an unbalanced pair
// would put later functions in the wrong table. A new binding needs both its C function above and
// a tolua_function line in its class block.
int lua_register_GameScenes(lua_State* L)
{
    tolua_open(L);
    // Creates the metatables that tolua_cclass and the type checks look up by name, so a type
    // added below has to be listed here too.
    for (const char* type : {"kite::Node", "kite::Layer", "kite::Scene", "kite::Sprite", "Mvc::Patterns::Facade",
                             "AppFacade", "GameSceneBase", "GameScene", "LauncherScene"})
        tolua_usertype(L, type);
    // A null name selects the global table, so the classes become globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    // Declared without methods here, so that they can serve as result types or as a base. The
    // empty base string means no parent, and the global key is the full name including the colons.
    for (const char* type : {"kite::Node", "kite::Layer", "kite::Scene", "kite::Sprite", "Mvc::Patterns::Facade"}) {
        tolua_cclass(L, type, type, "", nullptr);
    }

    // The null last argument to tolua_cclass means no collector function: Lua's garbage collector
    // will not destroy the native object. The same holds for the classes below.
    tolua_cclass(L, "AppFacade", "AppFacade", "Mvc::Patterns::Facade", nullptr);
    tolua_beginmodule(L, "AppFacade");
    tolua_function(L, "getInstance", tolua_Game2Lua_AppFacade_getInstance00);
    tolua_function(L, "translateSceneByMediator", tolua_Game2Lua_AppFacade_translateSceneByMediator00);
    tolua_function(L, "getCurrentGameScene", tolua_Game2Lua_AppFacade_getCurrentGameScene00);
    tolua_endmodule(L);

    // Comes before GameScene and LauncherScene because both name it as their base; its getters and
    // handler registration are then reachable on either through inheritance.
    tolua_cclass(L, "GameSceneBase", "GameSceneBase", "", nullptr);
    tolua_beginmodule(L, "GameSceneBase");
    tolua_function(L, "getBackground", tolua_Game2Lua_GameSceneBase_getBackground00);
    tolua_function(L, "getUILayer", tolua_Game2Lua_GameSceneBase_getUILayer00);
    tolua_function(L, "getTipLayer", tolua_Game2Lua_GameSceneBase_getTipLayer00);
    tolua_function(L, "getGuidLayer", tolua_Game2Lua_GameSceneBase_getGuidLayer00);
    tolua_function(L, "getStage", tolua_Game2Lua_GameSceneBase_getStage00);
    tolua_function(L, "registeScriptFunctionHandler", tolua_Game2Lua_GameSceneBase_registeScriptFunctionHandler00);
    tolua_endmodule(L);

    tolua_cclass(L, "GameScene", "GameScene", "GameSceneBase", nullptr);
    tolua_beginmodule(L, "GameScene");
    tolua_function(L, "createScene", tolua_Game2Lua_GameScene_createScene00);
    tolua_function(L, "tryConnectServer", tolua_Game2Lua_GameScene_tryConnectServer00);
    tolua_function(L, "relogin", tolua_Game2Lua_GameScene_relogin00);
    tolua_endmodule(L);

    // The strings here are the names scripts use, so they must keep their exact spelling,
    // "Registed" included. They are separate from the member names inside the bindings, which
    // serve only for error messages.
    tolua_cclass(L, "LauncherScene", "LauncherScene", "GameSceneBase", nullptr);
    tolua_beginmodule(L, "LauncherScene");
    tolua_function(L, "getVersion", tolua_Game2Lua_LauncherScene_getVersion00);
    tolua_function(L, "getGameServerNum", tolua_Game2Lua_LauncherScene_getGameServerNum00);
    tolua_function(L, "getGameServerId", tolua_Game2Lua_LauncherScene_getGameServerId00);
    tolua_function(L, "getGameServerName", tolua_Game2Lua_LauncherScene_getGameServerName00);
    tolua_function(L, "isGameServerHot", tolua_Game2Lua_LauncherScene_isGameServerHot00);
    tolua_function(L, "tryConnectToServer", tolua_Game2Lua_LauncherScene_tryConnectToServer00);
    tolua_function(L, "getMID", tolua_Game2Lua_LauncherScene_getMID00);
    tolua_function(L, "isValidIMEI", tolua_Game2Lua_LauncherScene_isValidIMEI00);
    tolua_function(L, "checkRoleByIMEI", tolua_Game2Lua_LauncherScene_checkRoleByIMEI00);
    tolua_function(L, "isRegistedInfo", tolua_Game2Lua_LauncherScene_isRegistedInfo00);
    tolua_function(L, "setRegistedInfoData", tolua_Game2Lua_LauncherScene_setRegistedInfoData00);
    tolua_function(L, "requestLogin", tolua_Game2Lua_LauncherScene_requestLogin00);
    tolua_function(L, "requestCreateRole", tolua_Game2Lua_LauncherScene_requestCreateRole00);
    tolua_function(L, "deleteInvalidUser", tolua_Game2Lua_LauncherScene_deleteInvalidUser00);
    tolua_function(L, "enterGameSuccess", tolua_Game2Lua_LauncherScene_enterGameSuccess00);
    tolua_function(L, "getPlatformId", tolua_Game2Lua_LauncherScene_getPlatformId00);
    tolua_function(L, "getSubPlatformType", tolua_Game2Lua_LauncherScene_getSubPlatformType00);
    tolua_function(L, "createScene", tolua_Game2Lua_LauncherScene_createScene00);
    tolua_endmodule(L);

    // Closes the global module opened before the first class, leaving the stack as
    // tolua_beginmodule found it.
    tolua_endmodule(L);
    return 1;
}
