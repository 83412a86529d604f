#include "lua/bind/audio/LuaManualAudio.h"
#include "lua/bind/LuaManualSupport.h"

#include <memory>
#include <string>

#include "audio/AudioEngine.h"
#include "lua/bind/LuaModules.h"
#include "lua/core/LuaFunction.h"
#include "lua/core/LuaStack.h"

using namespace kite;
using namespace kite::lua_manual;
using kite::experimental::AudioEngine;
using kite::experimental::AudioProfile;

namespace {

constexpr char kProfile[] = "ktexp.AudioProfile";

AudioProfile* profileOrRaise(lua_State* L, const char* wrapper)
{
    return selfOrRaise<AudioProfile>(L, kProfile, wrapper);
}

int profileGetName(lua_State* L)
{
    lua_pushstring(L, profileOrRaise(L, "lua_kite_audioengine_AudioProfile_getName")->name.c_str());
    return 1;
}

int profileSetName(lua_State* L)
{
    AudioProfile* profile = profileOrRaise(L, "lua_kite_audioengine_AudioProfile_setName");
    if (lua_gettop(L) == 2)
        profile->name = stringArgument(L, 2);
    return 0;
}

int profileGetMaxInstances(lua_State* L)
{
    lua_pushnumber(L, profileOrRaise(L, "lua_kite_audioengine_AudioProfile_getMaxInstances")->maxInstances);
    return 1;
}

int profileSetMaxInstances(lua_State* L)
{
    AudioProfile* profile = profileOrRaise(L, "lua_kite_audioengine_AudioProfile_setMaxInstances");
    if (lua_gettop(L) == 2)
        profile->maxInstances = uintArgument(L, 2, "maxInstances");
    return 0;
}

int profileGetMinDelay(lua_State* L)
{
    lua_pushnumber(L, profileOrRaise(L, "lua_kite_audioengine_AudioProfile_getMinDelay")->minDelay);
    return 1;
}

int profileSetMinDelay(lua_State* L)
{
    AudioProfile* profile = profileOrRaise(L, "lua_kite_audioengine_AudioProfile_setMinDelay");
    if (lua_gettop(L) == 2)
        profile->minDelay = lua_tonumber(L, 2);
    return 0;
}

int audioEngineSetFinishCallback(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorTrailing, "ktexp.AudioEngine:setFinishCallback", argc, 2);
    int audioId = 0;
    if (!readInteger(L, 2, "audioID", &audioId))
        return 0;
    // The engine keeps a callback only for an id it knows; for any other the function would sit in
    // the registry for ever, never to be called.
    if (AudioEngine::getState(audioId) == AudioEngine::AudioState::ERROR)
        return 0;
    // Given back after the callback's one call, and also when the engine drops the callback unused
    // (replaced, stopped, the engine ended), so no function outlives the only callback that could call it.
    auto function = sharedFunction(L, 3);
    AudioEngine::setFinishCallback(audioId, [function](int id, const std::string& path) {
        LuaStack* stack = function->stack();
        if (!stack)
            return;
        stack->pushInt(id);
        stack->pushString(path.c_str());
        stack->executeFunctionByHandler(function->handler(), 2);
        function->release();
    });
    return 0;
}

// The class table the registry holds under the Lua type name, pushed; false (nothing pushed) when
// the generated module did not register the class.
bool pushClassTable(lua_State* L, const char* luaType)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void registerAudioEngineBindings(lua_State* L)
{
    if (pushClassTable(L, kProfile)) {
        tolua_variable(L, "name", profileGetName, profileSetName);
        tolua_variable(L, "maxInstances", profileGetMaxInstances, profileSetMaxInstances);
        tolua_variable(L, "minDelay", profileGetMinDelay, profileSetMinDelay);
        lua_pop(L, 1);
    }
    static const luaL_Reg engine[] = {{"setFinishCallback", audioEngineSetFinishCallback}, {nullptr, nullptr}};
    addFunctions(L, "ktexp.AudioEngine", engine);
}

} // namespace

int register_kiteaudio_module(lua_State* L)
{
    if (!L)
        return 1;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
        register_all_kite_audio(L);
    lua_pop(L, 1);
    return 1;
}

int register_audioengine_module(lua_State* L)
{
    if (!L)
        return 1;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kite_audioengine(L);
        registerAudioEngineBindings(L);
    }
    lua_pop(L, 1);
    return 1;
}
