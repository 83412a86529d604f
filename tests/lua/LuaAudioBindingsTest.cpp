#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lua.hpp"
#include "tolua++.h"

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "lua/bind/LuaModules.h"
#include "lua/core/ToluaFix.h"
#include "support/AudioTestSupport.h"

namespace {

lua_State* audioState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    register_all_kite(L);
    register_all_kite_experimental(L);
    lua_settop(L, 0);
    return L;
}

// The audio rows scripts rely on exactly, with their Lua names for the music functions.
TEST(LuaAudioBindings, ClassesListExactlyTheirFunctions)
{
    lua_State* L = audioState();
    ASSERT_EQ(
        luaL_dostring(
            L, "function functionsOf(t) local names = {} "
               "for k, v in pairs(t) do "
               "  if type(v) == 'function' and not k:find('^__') and k ~= '.collector' then names[#names + 1] = k end "
               "end table.sort(names) return table.concat(names, ' ') end"),
        0);
    const std::pair<const char*, const char*> rows[] = {
        {"kt.SimpleAudioEngine",
         "destroyInstance getEffectsVolume getInstance getMusicVolume isMusicPlaying pauseAllEffects pauseEffect "
         "pauseMusic playEffect playMusic preloadEffect preloadMusic resumeAllEffects resumeEffect resumeMusic "
         "rewindMusic setEffectsVolume setMusicVolume stopAllEffects stopEffect stopMusic unloadEffect willPlayMusic"},
        {"ktexp.AudioEngine",
         "end getCurrentTime getDefaultProfile getDuration getMaxAudioInstance getProfile getState getVolume isLoop "
         "lazyInit pause pauseAll play2d resume resumeAll setCurrentTime setLoop setMaxAudioInstance setVolume stop "
         "stopAll uncache uncacheAll"},
        {"ktexp.AudioProfile", "new"},
    };
    for (const auto& row : rows) {
        const std::string code = std::string("return functionsOf(") + row.first + ")";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), row.second) << row.first;
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST(LuaAudioBindings, ScriptPlaysSilentlyWithoutASoundDevice)
{
    kite::test::MissingAudioDevice none;
    lua_State* L = audioState();
    const std::string tone = kite::test::audioFixture("sine_mono_16.wav");
    lua_pushstring(L, tone.c_str());
    lua_setglobal(L, "tone");
    const char* script = "local audio = kt.SimpleAudioEngine:getInstance()\n"
                         "assert(audio:playEffect(tone) == 267312043, 'muted')\n"
                         "audio:playMusic(tone, true)\n"
                         "assert(audio:isMusicPlaying() == false, 'no music without a device')\n"
                         "audio:setMusicVolume(0.5)\n"
                         "audio:stopAllEffects()\n"
                         "kt.SimpleAudioEngine:destroyInstance()\n"
                         "assert(ktexp.AudioEngine:lazyInit() == false)\n"
                         "assert(ktexp.AudioEngine:play2d(tone) == -1)\n"
                         "ktexp.AudioEngine['end'](ktexp.AudioEngine)\n";
    EXPECT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    lua_close(L);
    KiteAudio::SimpleAudioEngine::end();
    kite::experimental::AudioEngine::end();
}

} // namespace
