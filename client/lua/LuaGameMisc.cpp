// The rest of the game's Lua API: byte readers, music, the updater's server list, application
// events, the channel login glue, rich-text parsing and the small hooks.
#include "lua/LuaGameClasses.h"

#include <string>
#include <typeinfo>

#include "lua.hpp"
#include "tolua++.h"

#include "app/AppController.h"
#include "app/BexaApp.h"
#include "app/BexaAppData.h"
#include "base/Value.h"
#include "lua/ByteReaderHelper.h"
#include "lua/EmailAddress.h"
#include "lua/GameLuaSupport.h"
#include "lua/LuaBasicConversions.h"
#include "lua/MusicManage.h"
#include "lua/RichTextInfo.h"
#include "lua/ScriptHooks.h"
#include "lua/ToluaFix.h"
#include "update/GameFileUtils.h"

using gamelua::argumentError;
using gamelua::invalidSelf;

namespace {

// A static member: argument 1 is the class table and `extra` arguments follow, checked by the
// caller; raises the argument error when any check failed.
void checkStatic(lua_State* L, const char* type, const char* member, int extra, bool othersOk, tolua_Error* err)
{
    // The caller's checks have already run and left their failure in err. tolua writes err when a
    // check fails, so that report survives unless slot 1 is wrong too, in which case slot 1 is the
    // one reported. With extra 2, slots 2 and 3 are arguments and slot 4 must be empty.
    if (!tolua_isusertable(L, 1, type, 0, err) || !othersOk || !tolua_isnoobj(L, 2 + extra, err))
        argumentError(L, member, err);
}

// An instance member with `extra` arguments checked by the caller; the object or the error.
template <class T>
T* instance(lua_State* L, const char* type, const char* member, int extra, bool othersOk, tolua_Error* err)
{
    // Same order of checks as checkStatic. The code below relies on argumentError not returning,
    // since it unboxes slot 1 without testing the type again.
    if (!tolua_isusertype(L, 1, type, 0, err) || !othersOk || !tolua_isnoobj(L, 2 + extra, err))
        argumentError(L, member, err);
    auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    // nil passes the type check, and a userdata whose object was destroyed holds null; both end
    // here. Callers may therefore use the result without a null test.
    if (!self)
        invalidSelf(L, member);
    return self;
}

template <class T> T* instance(lua_State* L, const char* type, const char* member)
{
    // For members without arguments: with extra 0, anything in slot 2 is an error.
    tolua_Error err;
    return instance<T>(L, type, member, 0, true, &err);
}

// ---- ByteReaderHelper --------------------------------------------------------------------------

ByteReaderHelper* reader(lua_State* L, const char* member, bool isConst = false)
{
    // Asking for the const name lets const and plain readers through, while the plain name refuses
    // a const one. Members that move the read position ask for the plain name.
    return instance<ByteReaderHelper>(L, isConst ? "const ByteReaderHelper" : "ByteReaderHelper", member);
}

ByteReaderHelper* readerWithNumber(lua_State* L, const char* member)
{
    tolua_Error err;
    // The number in slot 2 is checked before the object, and the outcome is passed on, so that one
    // place raises the error for both.
    const bool ok = tolua_isnumber(L, 2, 0, &err);
    return instance<ByteReaderHelper>(L, "ByteReaderHelper", member, 1, ok, &err);
}

int tolua_Game2Lua_ByteReaderHelper_getInstance00(lua_State* L)
{
    tolua_Error err;
    checkStatic(L, "ByteReaderHelper", "getInstance", 0, true, &err);
    // The singleton is pushed without registering it for collection, so Lua's collector leaves it
    // alone.
    tolua_pushusertype(L, ByteReaderHelper::getInstance(), "ByteReaderHelper");
    return 1;
}

// The text form of readByteBegin, which is also where the pointer form ends up when its own
// arguments do not match.
int tolua_Game2Lua_ByteReaderHelper_readByteBegin00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err) && tolua_isnumber(L, 3, 0, &err);
    ByteReaderHelper* self = instance<ByteReaderHelper>(L, "ByteReaderHelper", "readByteBegin", 2, ok, &err);
    size_t length = 0;
    // nil passes tolua_isstring, so it is told apart here and gives a null text of length 0. A
    // number is converted to its text, and length then counts those characters.
    const char* text = lua_isstring(L, 2) ? lua_tolstring(L, 2, &length) : nullptr;
    // With a text of 5 bytes, a size of 8 becomes 5 and a size of 3 stays 3. Zero and negative
    // sizes are passed on unchanged.
    int size = gamelua::toInt(L, 3);
    // The copy never reaches past the text.
    if (size > 0 && static_cast<size_t>(size) > length)
        size = static_cast<int>(length);
    tolua_pushboolean(L, self->readByteBegin(text, size));
    return 1;
}

// The form for a raw pointer and a size. Scripts reach this one first, and it chooses by the type
// of slot 2.
int tolua_Game2Lua_ByteReaderHelper_readByteBegin01(lua_State* L)
{
    tolua_Error err;
    // A mismatch raises nothing here: the text form checks the same stack again, and if that fails
    // too, its message is what the script sees.
    if (!tolua_isusertype(L, 1, "ByteReaderHelper", 0, &err) || !tolua_isuserdata(L, 2, 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return tolua_Game2Lua_ByteReaderHelper_readByteBegin00(L);
    auto* self = static_cast<ByteReaderHelper*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        return invalidSelf(L, "readByteBegin");
    // A full userdata gives the pointer boxed in it, a light one its own address, and nil gives
    // null.
    const void* data = tolua_touserdata(L, 2, nullptr);
    tolua_pushboolean(L, self->readByteBegin(data, gamelua::toInt(L, 3)));
    return 1;
}

// One body for the fixed-width reads; the method is a template argument, so each wrapper below
// names just its type and method. Signedness comes from T: a signed char of -1 arrives in Lua as
// -1, an unsigned char of 255 as 255. A Lua number is normally a double, which holds every 32-bit
// integer exactly.
template <class T, T (ByteReaderHelper::*Read)()> int readFixed(lua_State* L, const char* member)
{
    tolua_pushnumber(L, static_cast<lua_Number>((reader(L, member)->*Read)()));
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_readOneByte00(lua_State* L)
{
    return readFixed<unsigned char, &ByteReaderHelper::readOneByte>(L, "readOneByte");
}
int tolua_Game2Lua_ByteReaderHelper_readCharByte00(lua_State* L)
{
    return readFixed<signed char, &ByteReaderHelper::readCharByte>(L, "readCharByte");
}
int tolua_Game2Lua_ByteReaderHelper_readWordByte00(lua_State* L)
{
    return readFixed<unsigned short, &ByteReaderHelper::readWordByte>(L, "readWordByte");
}
int tolua_Game2Lua_ByteReaderHelper_readShortByte00(lua_State* L)
{
    return readFixed<short, &ByteReaderHelper::readShortByte>(L, "readShortByte");
}
int tolua_Game2Lua_ByteReaderHelper_readDWordByte00(lua_State* L)
{
    return readFixed<unsigned int, &ByteReaderHelper::readDWordByte>(L, "readDWordByte");
}
int tolua_Game2Lua_ByteReaderHelper_readIntByte00(lua_State* L)
{
    return readFixed<int, &ByteReaderHelper::readIntByte>(L, "readIntByte");
}

int tolua_Game2Lua_ByteReaderHelper_readString00(lua_State* L)
{
    // The result is held in a local string until Lua has copied it. The copy ends at the first
    // zero byte.
    const std::string text = reader(L, "readString")->readString();
    tolua_pushstring(L, text.c_str());
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_readStringByLength00(lua_State* L)
{
    ByteReaderHelper* self = readerWithNumber(L, "readStringByLength");
    // Lua copies the characters during the push, so the script's string does not depend on the
    // reader's memory afterwards.
    tolua_pushstring(L, self->readStringByLength(gamelua::toInt(L, 2)));
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_getCurrentDataPtr00(lua_State* L)
{
    std::string data;
    // A false result becomes nil, which lets a script tell missing data from an empty string. The
    // bytes go through c_str(), so binary data shows up to its first zero byte.
    if (reader(L, "getCurrentDataPtr", true)->getCurrentData(data))
        tolua_pushstring(L, data.c_str());
    else
        lua_pushnil(L);
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_getCurrentDataVoidPtr00(lua_State* L)
{
    // The script gets a bare address with no type and no ownership, fit for passing back to calls
    // that take a pointer, such as the second form of readByteBegin.
    const unsigned char* cursor = reader(L, "getCurrentDataVoidPtr", true)->getCurrentDataVoidPtr();
    if (cursor)
        lua_pushlightuserdata(L, const_cast<unsigned char*>(cursor));
    else
        lua_pushnil(L);
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_getByteLength00(lua_State* L)
{
    tolua_pushnumber(L, reader(L, "getByteLength", true)->getByteLength());
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_leftBytes00(lua_State* L)
{
    tolua_pushnumber(L, reader(L, "leftBytes", true)->leftBytes());
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_haveReadLength00(lua_State* L)
{
    // Unlike getByteLength and leftBytes, this asks for the plain type name, so a reader pushed as
    // const is refused.
    tolua_pushnumber(L, reader(L, "haveReadLength")->haveReadLength());
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_advanceLength00(lua_State* L)
{
    // readerWithNumber has raised any error before slot 2 is converted for the call, because the
    // object expression is needed for the member access and the check sits inside it.
    readerWithNumber(L, "advanceLength")->advanceLength(gamelua::toInt(L, 2));
    return 0;
}

int tolua_Game2Lua_ByteReaderHelper_readByteEnd00(lua_State* L)
{
    reader(L, "readByteEnd")->readByteEnd();
    return 0;
}

// ---- MusicManage -------------------------------------------------------------------------------

int tolua_Game2Lua_MusicManage_GetInstance00(lua_State* L)
{
    tolua_Error err;
    checkStatic(L, "MusicManage", "GetInstance", 0, true, &err);
    // As with the reader, Lua borrows the singleton and does not collect it.
    tolua_pushusertype(L, MusicManage::GetInstance(), "MusicManage");
    return 1;
}

// Shared by the calls that take a sound name. The method is fixed at compile time, and member is
// the name shown in error messages.
template <void (MusicManage::*Play)(const std::string&)> int playNamed(lua_State* L, const char* member)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err);
    MusicManage* self = instance<MusicManage>(L, "MusicManage", member, 1, ok, &err);
    (self->*Play)(gamelua::toText(L, 2));
    return 0;
}

int tolua_Game2Lua_MusicManage_playBGMusic00(lua_State* L)
{
    return playNamed<&MusicManage::playBGMusic>(L, "playBGMusic");
}
int tolua_Game2Lua_MusicManage_playEffect00(lua_State* L)
{
    return playNamed<&MusicManage::playEffect>(L, "playEffect");
}

// The version without arguments: instance refuses anything after the object, so stopMusic given a
// name raises an error and does not ignore it.
template <void (MusicManage::*Switch)()> int musicSwitch(lua_State* L, const char* member)
{
    (instance<MusicManage>(L, "MusicManage", member)->*Switch)();
    return 0;
}

int tolua_Game2Lua_MusicManage_playClickEffect00(lua_State* L)
{
    return musicSwitch<&MusicManage::playClickEffect>(L, "playClickEffect");
}
int tolua_Game2Lua_MusicManage_stopMusic00(lua_State* L)
{
    return musicSwitch<&MusicManage::stopMusic>(L, "stopMusic");
}
int tolua_Game2Lua_MusicManage_stopEffect00(lua_State* L)
{
    return musicSwitch<&MusicManage::stopEffect>(L, "stopEffect");
}
int tolua_Game2Lua_MusicManage_startMusic00(lua_State* L)
{
    return musicSwitch<&MusicManage::startMusic>(L, "startMusic");
}
int tolua_Game2Lua_MusicManage_startEffect00(lua_State* L)
{
    return musicSwitch<&MusicManage::startEffect>(L, "startEffect");
}

// ---- GameFileUtils and GameFileUtils.GameServer ------------------------------------------------

template <class Result> int pushText(lua_State* L, const Result& text)
{
    // Accepts any result a std::string can be built from, so getters may return a string or a C
    // string. The temporary lives until the end of the statement, by which time Lua has its copy.
    tolua_pushstring(L, std::string(text).c_str());
    return 1;
}

// Builds a wrapper named after the method: getPackageUrl becomes
// tolua_Game2Lua_GameFileUtils_getPackageUrl00, the name the registration below refers to. The
// same word is the method called and the name in error messages, so the three cannot drift apart.
#define KITE_FILEUTILS_GETTER(member)                                                                                  \
    int tolua_Game2Lua_GameFileUtils_##member##00(lua_State * L)                                                       \
    {                                                                                                                  \
        return pushText(L, instance<GameFileUtils>(L, "const GameFileUtils", #member)->member());                      \
    }
// The setter counterpart takes one string in slot 2. It asks for the plain type name, so a const
// object can be read by the getters but not changed here.
#define KITE_FILEUTILS_SETTER(member)                                                                                  \
    int tolua_Game2Lua_GameFileUtils_##member##00(lua_State * L)                                                       \
    {                                                                                                                  \
        tolua_Error err;                                                                                               \
        const bool ok = tolua_isstring(L, 2, 0, &err);                                                                 \
        instance<GameFileUtils>(L, "GameFileUtils", #member, 1, ok, &err)->member(gamelua::toText(L, 2));              \
        return 0;                                                                                                      \
    }

KITE_FILEUTILS_GETTER(getPackageUrl)
KITE_FILEUTILS_SETTER(setPackageUrl)
KITE_FILEUTILS_GETTER(getVersionFileUrl)
KITE_FILEUTILS_SETTER(setVersionFileUrl)
KITE_FILEUTILS_GETTER(getStoragePath)
KITE_FILEUTILS_SETTER(setStoragePath)
KITE_FILEUTILS_GETTER(getServerListPath)
KITE_FILEUTILS_SETTER(setServerListPath)

#undef KITE_FILEUTILS_GETTER
#undef KITE_FILEUTILS_SETTER

int tolua_Game2Lua_GameFileUtils_getServerNum00(lua_State* L)
{
    // The count is what a script needs to walk the list with getGameSever.
    tolua_pushnumber(L, instance<GameFileUtils>(L, "const GameFileUtils", "getServerNum")->getServerNum());
    return 1;
}

int tolua_Game2Lua_GameFileUtils_getGameSever00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isnumber(L, 2, 0, &err);
    // The entry is pushed as a borrowed pointer without a collector, so the userdata does not keep
    // it alive; a null result is pushed as nil.
    auto* self = instance<GameFileUtils>(L, "const GameFileUtils", "getGameSever", 1, ok, &err);
    // The list is reached only inside its bounds: any other index gives nil.
    tolua_pushusertype(L, self->getGameSever(gamelua::toInt(L, 2)), "GameFileUtils::GameServer");
    return 1;
}

using GameServer = GameFileUtils::GameServer;

GameServer* server(lua_State* L, const char* member)
{
    // The type name must match the one getGameSever pushes and the one used at registration, apart
    // from the const, which accepts both kinds.
    return instance<GameServer>(L, "const GameFileUtils::GameServer", member);
}

int tolua_Game2Lua_GameFileUtils_GameServer_isHotServer00(lua_State* L)
{
    tolua_pushboolean(L, server(L, "isHotServer")->isHotServer());
    return 1;
}
int tolua_Game2Lua_GameFileUtils_GameServer_isOnRunning00(lua_State* L)
{
    tolua_pushboolean(L, server(L, "isOnRunning")->isOnRunning());
    return 1;
}
int tolua_Game2Lua_GameFileUtils_GameServer_getServerId00(lua_State* L)
{
    tolua_pushnumber(L, server(L, "getServerId")->getServerId());
    return 1;
}
int tolua_Game2Lua_GameFileUtils_GameServer_getServerName00(lua_State* L)
{
    // Lua copies the name, so the script may keep it after the server entry is gone.
    tolua_pushstring(L, server(L, "getServerName")->getServerName().c_str());
    return 1;
}

// ---- BexaApp and BexaAppData -------------------------------------------------------------------

int tolua_Game2Lua_BexaApp_getInstance00(lua_State* L)
{
    tolua_Error err;
    checkStatic(L, "BexaApp", "getInstance", 0, true, &err);
    // Pushed as a borrowed singleton under its own class name; nothing here takes a reference for
    // the script.
    tolua_pushusertype(L, BexaApp::getInstance(), "BexaApp");
    return 1;
}

int tolua_Game2Lua_BexaApp_notifyAppEvent00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err);
    // Returns nothing to the script, and the name is read after instance has accepted the
    // arguments.
    instance<BexaApp>(L, "BexaApp", "notifyAppEvent", 1, ok, &err)->notifyAppEvent(gamelua::toText(L, 2));
    return 0;
}

int tolua_Game2Lua_BexaAppData_getTag00(lua_State* L)
{
    // The tag ends at its first zero byte here, because it is pushed as a C string.
    tolua_pushstring(L, instance<BexaAppData>(L, "BexaAppData", "getTag")->getTag().c_str());
    return 1;
}

// Run by Lua's collector for values registered with tolua_register_gc; the box in slot 1 holds the
// copy made by getValue.
int tolua_collect_kite__Value(lua_State* L)
{
    delete static_cast<kite::Value*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

int tolua_Game2Lua_BexaAppData_getValue00(lua_State* L)
{
    const BexaAppData* self = instance<BexaAppData>(L, "BexaAppData", "getValue");
    // Each call makes a new copy, so changes to the event data later do not reach a value the
    // script already holds.
    tolua_pushusertype(L, new kite::Value(self->getValue()), "kite::Value");
    // The push left the userdata on top of the stack, so lua_gettop gives its index. Without this
    // entry the copy would never be deleted.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// ---- JniUtil -----------------------------------------------------------------------------------

int tolua_Game2Lua_JniUtil_callJni00(lua_State* L)
{
    tolua_Error err;
    checkStatic(L, "JniUtil", "callJni", 2, tolua_isnumber(L, 2, 0, &err) && tolua_isnumber(L, 3, 0, &err), &err);
    return 0;
}

int tolua_Game2Lua_JniUtil_loginSDK00(lua_State* L)
{
    tolua_Error err;
    // The check comes before the login call, so a wrongly made call raises its error without
    // starting a login.
    checkStatic(L, "JniUtil", "loginSDK", 0, true, &err);
    SDKLogin();
    return 0;
}

int tolua_Game2Lua_JniUtil_SDKNeedInfo00(lua_State* L)
{
    tolua_Error err;
    // id, role id, role name, role level, zone id, zone name, balance, vip, party name.
    const bool text[] = {true, false, true, false, false, true, false, false, true};
    bool ok = true;
    // Entry i describes stack slot 2 + i, so the nine flags cover slots 2 to 10: i = 4, the zone
    // id, is slot 6 and must be a number. The loop stops at the first failure, which keeps err
    // describing that argument. A new parameter needs a flag, a higher bound, the count below and
    // the call itself changed together.
    for (int i = 0; i < 9 && ok; ++i)
        ok = text[i] ? tolua_isstring(L, 2 + i, 0, &err) : tolua_isnumber(L, 2 + i, 0, &err);
    // Nine extra arguments make slot 11 the one that must be empty.
    checkStatic(L, "JniUtil", "SDKNeedInfo", 9, ok, &err);
    SDKNeedInfo(gamelua::toText(L, 2), gamelua::toInt(L, 3), gamelua::toText(L, 4), gamelua::toInt(L, 5),
                gamelua::toInt(L, 6), gamelua::toText(L, 7), gamelua::toInt(L, 8), gamelua::toInt(L, 9),
                gamelua::toText(L, 10));
    return 0;
}

int tolua_Game2Lua_JniUtil_SDKLoginout00(lua_State* L)
{
    tolua_Error err;
    // Takes no arguments beyond the class table, and raises its error before the logout call is
    // reached.
    checkStatic(L, "JniUtil", "SDKLoginout", 0, true, &err);
    SDKLoginout();
    return 0;
}

// ---- ColorUtils, GLoger and the global functions -----------------------------------------------

int tolua_Game2Lua_ColorUtils_AddColorGray00(lua_State* L)
{
    tolua_Error err;
    // The sprite is checked while the call's arguments are evaluated, before checkStatic looks at
    // the class table. nil passes that check in tolua and unboxes to null.
    checkStatic(L, "ColorUtils", "AddColorGray", 1, tolua_isusertype(L, 2, "kite::Sprite", 0, &err), &err);
    ColorUtils::AddColorGray(static_cast<kite::Sprite*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_Game2Lua_ColorUtils_RemoveColorGray00(lua_State* L)
{
    tolua_Error err;
    // Checked like AddColorGray: the class table in slot 1, the sprite in slot 2 and nothing after
    // it.
    checkStatic(L, "ColorUtils", "RemoveColorGray", 1, tolua_isusertype(L, 2, "kite::Sprite", 0, &err), &err);
    ColorUtils::RemoveColorGray(static_cast<kite::Sprite*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_Game2Lua_GLoger_isDebug00(lua_State* L)
{
    tolua_Error err;
    checkStatic(L, "GLoger", "isDebug", 0, true, &err);
    // The flag is read afresh on each call, so a script sees the current setting.
    tolua_pushboolean(L, GLoger::isDebug());
    return 1;
}

int tolua_Game2Lua_SetFetchLocalStringFuncHandler00(lua_State* L)
{
    tolua_Error err;
    // A global function has no class table, so its arguments start at slot 1 and the empty slot is
    // 2. That is why checkStatic is not used here.
    if (!tolua_isnumber(L, 1, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "SetFetchLocalStringFuncHandler", &err);
    SetFetchLocalStringFuncHandler(gamelua::toInt(L, 1));
    return 0;
}

int tolua_Game2Lua_isEmailAddress00(lua_State* L)
{
    tolua_Error err;
    // Slot 1 is the text itself. nil passes this check and becomes a null text below, for which
    // the answer is false.
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "isEmailAddress", &err);
    size_t length = 0;
    // The length comes from Lua and not from a search for the end, so the callee has a bound even
    // if the text contains zero bytes.
    const char* text = lua_isstring(L, 1) ? lua_tolstring(L, 1, &length) : nullptr;
    tolua_pushboolean(L, isEmailAddress(text, length));
    return 1;
}

// ---- RichTextInfo ------------------------------------------------------------------------------

int tolua_Game2Lua_RichTextInfo_create00(lua_State* L)
{
    tolua_Error err;
    // The three functions are checked before any is referenced. An error raised after
    // toluafix_ref_function would leave ids that nobody gives back.
    const bool ok = toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) &&
                    toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) &&
                    toluafix_isfunction(L, 4, "LUA_FUNCTION", 0, &err);
    checkStatic(L, "RichTextInfo", "create", 3, ok, &err);
    // Each function is turned into an integer id that C++ can store, since a stack slot is gone
    // when this call returns. The ids are passed on in the order start, text, end.
    const int start = toluafix_ref_function(L, 2, 0);
    const int text = toluafix_ref_function(L, 3, 0);
    const int end = toluafix_ref_function(L, 4, 0);
    tolua_pushusertype(L, RichTextInfo::create(start, text, end), "RichTextInfo");
    return 1;
}

int tolua_Game2Lua_RichTextInfo_parseString00(lua_State* L)
{
    tolua_Error err;
    const bool ok = tolua_isstring(L, 2, 0, &err);
    RichTextInfo* self = instance<RichTextInfo>(L, "RichTextInfo", "parseString", 1, ok, &err);
    // A local copy keeps the markup steady during the parse, whatever happens to the Lua stack
    // meanwhile.
    const std::string markup = gamelua::toText(L, 2);
    tolua_pushboolean(L, self->parseString(markup));
    // The second result is the markup up to its first zero byte, so a script gets the success flag
    // first and then the text that was parsed.
    lua_pushlstring(L, markup.c_str(), std::char_traits<char>::length(markup.c_str()));
    return 2;
}

// Stores the function under the key tolua looks for when it collects a registered value of this
// type. A type without a metatable is left untouched, so it has to be declared earlier.
void setCollector(lua_State* L, const char* type, lua_CFunction collector)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, collector);
        lua_rawset(L, -3);
    }
    // luaL_getmetatable pushes nil when the type is unknown, so one value is removed in either
    // case.
    lua_pop(L, 1);
}

} // namespace

// Must run while the module that is to hold the class is open, as tolua_cclass and
// tolua_beginmodule work on the table at the top of the stack. The same holds for the
// registrations below.
void tolua_Game2Lua_register_ByteReaderHelper(lua_State* L)
{
    // The null last argument means no collector: the reader is a C++ singleton, and Lua holds
    // borrowed pointers to it.
    tolua_cclass(L, "ByteReaderHelper", "ByteReaderHelper", "", nullptr);
    tolua_beginmodule(L, "ByteReaderHelper");
    tolua_function(L, "getInstance", tolua_Game2Lua_ByteReaderHelper_getInstance00);
    tolua_function(L, "readByteBegin", tolua_Game2Lua_ByteReaderHelper_readByteBegin00);
    // Registering the same name again replaces the first function, so this order makes the pointer
    // form the entry point. It calls the text form itself; swapped, the text form would have no
    // way to reach the pointer form.
    tolua_function(L, "readByteBegin", tolua_Game2Lua_ByteReaderHelper_readByteBegin01);
    tolua_function(L, "readOneByte", tolua_Game2Lua_ByteReaderHelper_readOneByte00);
    tolua_function(L, "readCharByte", tolua_Game2Lua_ByteReaderHelper_readCharByte00);
    tolua_function(L, "readWordByte", tolua_Game2Lua_ByteReaderHelper_readWordByte00);
    tolua_function(L, "readShortByte", tolua_Game2Lua_ByteReaderHelper_readShortByte00);
    tolua_function(L, "readDWordByte", tolua_Game2Lua_ByteReaderHelper_readDWordByte00);
    tolua_function(L, "readIntByte", tolua_Game2Lua_ByteReaderHelper_readIntByte00);
    tolua_function(L, "readString", tolua_Game2Lua_ByteReaderHelper_readString00);
    tolua_function(L, "readStringByLength", tolua_Game2Lua_ByteReaderHelper_readStringByLength00);
    tolua_function(L, "getCurrentDataPtr", tolua_Game2Lua_ByteReaderHelper_getCurrentDataPtr00);
    tolua_function(L, "getCurrentDataVoidPtr", tolua_Game2Lua_ByteReaderHelper_getCurrentDataVoidPtr00);
    tolua_function(L, "getByteLength", tolua_Game2Lua_ByteReaderHelper_getByteLength00);
    tolua_function(L, "leftBytes", tolua_Game2Lua_ByteReaderHelper_leftBytes00);
    tolua_function(L, "haveReadLength", tolua_Game2Lua_ByteReaderHelper_haveReadLength00);
    tolua_function(L, "advanceLength", tolua_Game2Lua_ByteReaderHelper_advanceLength00);
    tolua_function(L, "readByteEnd", tolua_Game2Lua_ByteReaderHelper_readByteEnd00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_MusicManage(lua_State* L)
{
    // Declared without a base class or a collector, since scripts obtain the one instance through
    // GetInstance.
    tolua_cclass(L, "MusicManage", "MusicManage", "", nullptr);
    tolua_beginmodule(L, "MusicManage");
    tolua_function(L, "GetInstance", tolua_Game2Lua_MusicManage_GetInstance00);
    tolua_function(L, "playBGMusic", tolua_Game2Lua_MusicManage_playBGMusic00);
    tolua_function(L, "playEffect", tolua_Game2Lua_MusicManage_playEffect00);
    tolua_function(L, "playClickEffect", tolua_Game2Lua_MusicManage_playClickEffect00);
    tolua_function(L, "stopMusic", tolua_Game2Lua_MusicManage_stopMusic00);
    tolua_function(L, "stopEffect", tolua_Game2Lua_MusicManage_stopEffect00);
    tolua_function(L, "startMusic", tolua_Game2Lua_MusicManage_startMusic00);
    tolua_function(L, "startEffect", tolua_Game2Lua_MusicManage_startEffect00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_GameFileUtils(lua_State* L)
{
    tolua_cclass(L, "GameFileUtils", "GameFileUtils", "", nullptr);
    tolua_beginmodule(L, "GameFileUtils");
    // The wrappers from here to setServerListPath are generated by the two macros above, so a
    // search for their full names finds no definition.
    tolua_function(L, "getPackageUrl", tolua_Game2Lua_GameFileUtils_getPackageUrl00);
    tolua_function(L, "setPackageUrl", tolua_Game2Lua_GameFileUtils_setPackageUrl00);
    tolua_function(L, "getVersionFileUrl", tolua_Game2Lua_GameFileUtils_getVersionFileUrl00);
    tolua_function(L, "setVersionFileUrl", tolua_Game2Lua_GameFileUtils_setVersionFileUrl00);
    tolua_function(L, "getStoragePath", tolua_Game2Lua_GameFileUtils_getStoragePath00);
    tolua_function(L, "setStoragePath", tolua_Game2Lua_GameFileUtils_setStoragePath00);
    tolua_function(L, "getServerListPath", tolua_Game2Lua_GameFileUtils_getServerListPath00);
    tolua_function(L, "setServerListPath", tolua_Game2Lua_GameFileUtils_setServerListPath00);
    tolua_function(L, "getServerNum", tolua_Game2Lua_GameFileUtils_getServerNum00);
    tolua_function(L, "getGameSever", tolua_Game2Lua_GameFileUtils_getGameSever00);
    tolua_endmodule(L);
    // The class table is opened a second time to nest GameServer in it, so scripts see
    // GameFileUtils.GameServer. The two tolua_endmodule calls at the end close the inner and then
    // the outer table.
    tolua_beginmodule(L, "GameFileUtils");
    // The first name is the key in the Lua table, the second the type name used in checks and
    // pushes. The second must equal the one getGameSever uses.
    tolua_cclass(L, "GameServer", "GameFileUtils::GameServer", "", nullptr);
    tolua_beginmodule(L, "GameServer");
    tolua_function(L, "isHotServer", tolua_Game2Lua_GameFileUtils_GameServer_isHotServer00);
    tolua_function(L, "isOnRunning", tolua_Game2Lua_GameFileUtils_GameServer_isOnRunning00);
    tolua_function(L, "getServerId", tolua_Game2Lua_GameFileUtils_GameServer_getServerId00);
    tolua_function(L, "getServerName", tolua_Game2Lua_GameFileUtils_GameServer_getServerName00);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_BexaApp(lua_State* L)
{
    // Naming kite::Ref as the base gives scripts the inherited members and lets these objects pass
    // where a kite::Ref is expected.
    tolua_cclass(L, "BexaApp", "BexaApp", "kite::Ref", nullptr);
    tolua_beginmodule(L, "BexaApp");
    tolua_function(L, "getInstance", tolua_Game2Lua_BexaApp_getInstance00);
    tolua_function(L, "notifyAppEvent", tolua_Game2Lua_BexaApp_notifyAppEvent00);
    tolua_endmodule(L);
    tolua_cclass(L, "BexaAppData", "BexaAppData", "kite::Ref", nullptr);
    tolua_beginmodule(L, "BexaAppData");
    tolua_function(L, "getTag", tolua_Game2Lua_BexaAppData_getTag00);
    tolua_function(L, "getValue", tolua_Game2Lua_BexaAppData_getValue00);
    tolua_endmodule(L);
    // getValue's copies belong to Lua: the collector destroys them in full.
    setCollector(L, "kite::Value", tolua_collect_kite__Value);
    // Event data reaches handlers under its own class, so handlers can read its tag.
    g_luaType[typeid(BexaApp).name()] = "BexaApp";
    // The key is the runtime type name and the value the Lua class name; the entries below map the
    // class names for casts.
    g_luaType[typeid(BexaAppData).name()] = "BexaAppData";
    g_typeCast["BexaApp"] = "BexaApp";
    g_typeCast["BexaAppData"] = "BexaAppData";
}

void tolua_Game2Lua_register_JniUtil(lua_State* L)
{
    // JniUtil is a table of static members here: its wrappers check slot 1 as a class table and do
    // not unbox an object.
    tolua_cclass(L, "JniUtil", "JniUtil", "", nullptr);
    tolua_beginmodule(L, "JniUtil");
    tolua_function(L, "callJni", tolua_Game2Lua_JniUtil_callJni00);
    tolua_function(L, "loginSDK", tolua_Game2Lua_JniUtil_loginSDK00);
    tolua_function(L, "SDKNeedInfo", tolua_Game2Lua_JniUtil_SDKNeedInfo00);
    tolua_function(L, "SDKLoginout", tolua_Game2Lua_JniUtil_SDKLoginout00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_ColorUtils(lua_State* L)
{
    // Both members are static and take the sprite as an argument, so no ColorUtils object is ever
    // pushed to Lua by this code.
    tolua_cclass(L, "ColorUtils", "ColorUtils", "", nullptr);
    tolua_beginmodule(L, "ColorUtils");
    tolua_function(L, "AddColorGray", tolua_Game2Lua_ColorUtils_AddColorGray00);
    tolua_function(L, "RemoveColorGray", tolua_Game2Lua_ColorUtils_RemoveColorGray00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_GLoger(lua_State* L)
{
    // A single static query; scripts call it with the class table, as in GLoger:isDebug().
    tolua_cclass(L, "GLoger", "GLoger", "", nullptr);
    tolua_beginmodule(L, "GLoger");
    tolua_function(L, "isDebug", tolua_Game2Lua_GLoger_isDebug00);
    tolua_endmodule(L);
}

// No class is opened, so the functions land in whatever table is on top of the stack; for them to
// be globals, the global module must be the open one.
void tolua_Game2Lua_register_globals(lua_State* L)
{
    tolua_function(L, "SetFetchLocalStringFuncHandler", tolua_Game2Lua_SetFetchLocalStringFuncHandler00);
    tolua_function(L, "isEmailAddress", tolua_Game2Lua_isEmailAddress00);
}

// RichTextInfo is registered in two parts, one for each hand-written member, so that either can be
// added on its own.
void tolua_Game2Lua_register_RichTextInfo_create(lua_State* L)
{
    tolua_cclass(L, "RichTextInfo", "RichTextInfo", "kite::Ref", nullptr);
    tolua_beginmodule(L, "RichTextInfo");
    tolua_function(L, "create", tolua_Game2Lua_RichTextInfo_create00);
    tolua_endmodule(L);
}

void tolua_Game2Lua_register_RichTextInfo_parseString(lua_State* L)
{
    // Declaring the class again finds the same metatable by its type name, so create and any other
    // members added before stay in place.
    tolua_cclass(L, "RichTextInfo", "RichTextInfo", "kite::Ref", nullptr);
    tolua_beginmodule(L, "RichTextInfo");
    tolua_function(L, "parseString", tolua_Game2Lua_RichTextInfo_parseString00);
    tolua_endmodule(L);
}
