/*
 * Checks the audio bindings as scripts meet them: the functions in the class tables, the answers
 * without a sound device, the lifetime of finish callbacks and the module entries' demand for a
 * global table. The plain tests build and close a bare lua_State of their own, while the fixture
 * tests use the state that kite::test::LuaTest provides. Scripts leave their results in Lua
 * globals such as id and calls, which the C++ side reads back as numbers or dumps. Callback
 * ownership is measured by counting a registry table before and after a step.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lua.hpp"
#include "tolua++.h"

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "lua/bind/LuaModules.h"
#include "lua/bind/audio/LuaManualAudio.h"
#include "lua/core/ToluaFix.h"
#include "LuaTestSupport.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/AudioTestSupport.h"

namespace {

// Returns a new state that the caller must lua_close. toluafix_open runs ahead of the
// registrations, and the generated rows go in before the two module entries, so the class tables
// end up holding both. The final lua_settop drops whatever the registrations left on the stack.
lua_State* audioState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    register_all_kite(L);
    register_all_kite_experimental(L);
    register_kiteaudio_module(L);
    register_audioengine_module(L);
    lua_settop(L, 0);
    return L;
}

// The audio rows scripts rely on exactly, with their Lua names for the music functions.
TEST(LuaAudioBindings, ClassesListExactlyTheirFunctions)
{
    lua_State* L = audioState();
    // pairs has no fixed order, so the names are sorted before they are joined, and the rows below
    // must be written in that same order. pairs sees a table's own keys, so functions inherited
    // through a metatable don't appear.
    ASSERT_EQ(
        luaL_dostring(
            L, "function functionsOf(t) local names = {} "
               "for k, v in pairs(t) do "
               "  if type(v) == 'function' and not k:find('^__') and k ~= '.collector' then names[#names + 1] = k end "
               "end table.sort(names) return table.concat(names, ' ') end"),
        0);
    // setFinishCallback belongs to this row because audioState also runs the module entry for the
    // audio engine.
    const std::pair<const char*, const char*> rows[] = {
        {"kt.SimpleAudioEngine",
         "destroyInstance getEffectsVolume getInstance getMusicVolume isMusicPlaying pauseAllEffects pauseEffect "
         "pauseMusic playEffect playMusic preloadEffect preloadMusic resumeAllEffects resumeEffect resumeMusic "
         "rewindMusic setEffectsVolume setMusicVolume stopAllEffects stopEffect stopMusic unloadEffect willPlayMusic"},
        {"ktexp.AudioEngine",
         "end getCurrentTime getDefaultProfile getDuration getMaxAudioInstance getProfile getState getVolume isLoop "
         "lazyInit pause pauseAll play2d resume resumeAll setCurrentTime setFinishCallback setLoop setMaxAudioInstance "
         "setVolume stop stopAll uncache uncacheAll"},
        {"ktexp.AudioProfile", "new"},
    };
    for (const auto& row : rows) {
        // The class name is pasted in as a Lua expression, so "kt.SimpleAudioEngine" is looked up
        // as field SimpleAudioEngine of the global kt.
        const std::string code = std::string("return functionsOf(") + row.first + ")";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), row.second) << row.first;
        // The string from lua_tostring belongs to the value on the stack, so the stack is cleared
        // after the comparison.
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST(LuaAudioBindings, ScriptPlaysSilentlyWithoutASoundDevice)
{
    // Lives until the end of the test, so the script and both end calls below run while it is in
    // place.
    kite::test::MissingAudioDevice none;
    lua_State* L = audioState();
    const std::string tone = kite::test::audioFixture("sine_mono_16.wav");
    lua_pushstring(L, tone.c_str());
    lua_setglobal(L, "tone");
    // The two engines answer differently here: playEffect still gives a fixed id, while play2d
    // gives -1 and lazyInit false. Since end is a Lua keyword, that function is fetched by index
    // and gets its class table passed by hand as self.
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
    // Runs even when an assert stopped the script halfway, so neither engine is left over for the
    // next test.
    KiteAudio::SimpleAudioEngine::end();
    kite::experimental::AudioEngine::end();
}

// The audio engine's module entry on the Lua engine's state, with the director whose scheduler
// delivers finish callbacks. Sounds play into OpenAL's null device.
class LuaAudioEngineTest : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        kite::Director::getInstance();
        LuaTest::SetUp();
        // The returned 1 is no count of pushed values: the entry leaves the stack empty, as the
        // next line checks.
        ASSERT_EQ(register_audioengine_module(L), 1);
        ASSERT_EQ(lua_gettop(L), 0);
        lua_pushstring(L, tone.c_str());
        lua_setglobal(L, "tone");
        // record is the shared callback. Each call appends one id and path pair to calls, which is
        // what callCount measures.
        run("calls = {} function record(id, path) calls[#calls + 1] = {id = id, path = path} end");
    }
    void TearDown() override
    {
        // The audio engine must end while the Lua state still exists, because dropping pending
        // callbacks releases their functions in that state.
        kite::experimental::AudioEngine::end();
        LuaTest::TearDown();
        kite::shutdownEngine();
    }
    int callCount() { return static_cast<int>(kite::test::luaNumber(L, "#calls")); }
    // A script function held for a callback has one entry in this registry table, so a rise of one
    // means held and a fall of one means released.
    int functionCount() { return registryEntryCount("toluafix_refid_function_mapping"); }

    const std::string tone = kite::test::audioFixture("sine_stereo_16.wav"); // 0.25 s
};

TEST_F(LuaAudioEngineTest, FinishCallbackRunsOnceWithTheIdAndThePathAndIsReleased)
{
    // Counts are compared with this starting value instead of zero, so functions already held by
    // the state don't matter.
    const int before = functionCount();
    run("id = ktexp.AudioEngine:play2d(tone) ktexp.AudioEngine:setFinishCallback(id, record)");
    const int id = static_cast<int>(kite::test::luaNumber(L, "id"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(functionCount(), before + 1);
    ASSERT_TRUE(kite::test::waitUntil([&] { return callCount() > 0; }));
    // Both sides go through dump, so the tables are compared by their text and the path is checked
    // along with the id.
    EXPECT_EQ(dump("calls"), dump("{{id = id, path = tone}}"));
    EXPECT_EQ(functionCount(), before) << "released after its one call";

    // A new play of the same file finishes without calling it again.
    run("again = ktexp.AudioEngine:play2d(tone)");
    // getState answers -1 once the second play is over. The count still being 1 shows that a
    // callback belongs to the play's id and not to its file.
    ASSERT_TRUE(
        kite::test::waitUntil([&] { return kite::test::luaNumber(L, "ktexp.AudioEngine:getState(again)") == -1; }));
    EXPECT_EQ(callCount(), 1);
}

TEST_F(LuaAudioEngineTest, AnIdNotPlayingNeverCallsAndKeepsNothing)
{
    // Produces an id that was valid and has run out. Its own callback has to arrive first, after
    // which calls is emptied so that later counts start from zero.
    run("finished = ktexp.AudioEngine:play2d(tone) ktexp.AudioEngine:setFinishCallback(finished, record)");
    ASSERT_TRUE(kite::test::waitUntil([&] { return callCount() == 1; }));
    // This sound loops, so it can't finish by itself before the explicit stop below.
    run("calls = {} playing = ktexp.AudioEngine:play2d(tone, true)");
    const int before = functionCount();
    // An id never given, one that has finished, one stopped, and an id that is not a number.
    for (const char* id : {"12345", "-1", "finished", "'abc'", "nil"}) {
        SCOPED_TRACE(id);
        run(std::string("ktexp.AudioEngine:setFinishCallback(") + id + ", record)");
        EXPECT_EQ(functionCount(), before);
    }
    run("ktexp.AudioEngine:stop(playing) ktexp.AudioEngine:setFinishCallback(playing, record)");
    EXPECT_EQ(functionCount(), before);
    // A real sound with its own callback serves as the time marker: when lastDone is set, a full
    // play has passed in which a wrongly kept record could have been called.
    run("last = ktexp.AudioEngine:play2d(tone) ktexp.AudioEngine:setFinishCallback(last, function() lastDone = true "
        "end)");
    // luaNumber needs a number, so the unset or true global is turned into 0 or 1.
    ASSERT_TRUE(kite::test::waitUntil([&] { return kite::test::luaNumber(L, "lastDone and 1 or 0") == 1; }));
    EXPECT_EQ(callCount(), 0);
    EXPECT_EQ(functionCount(), before);
}

// Whatever ends a callback unused (a replacement, a stop, the engine's end) releases its function.
TEST_F(LuaAudioEngineTest, CallbacksTheEngineDropsReleaseTheirFunctions)
{
    const int before = functionCount();
    // Looping rules out a natural finish, so a falling count can come from the replacement, the
    // stop or the end alone.
    run("looping = ktexp.AudioEngine:play2d(tone, true) "
        "ktexp.AudioEngine:setFinishCallback(looping, record)");
    EXPECT_EQ(functionCount(), before + 1);
    run("ktexp.AudioEngine:setFinishCallback(looping, function() replaced = true end)");
    // One function came and one went: an id holds a single callback, so the total stays at one
    // above the start.
    EXPECT_EQ(functionCount(), before + 1) << "the replaced one is gone";
    run("ktexp.AudioEngine:stop(looping)");
    EXPECT_EQ(functionCount(), before) << "stopped";
    run("other = ktexp.AudioEngine:play2d(tone, true) ktexp.AudioEngine:setFinishCallback(other, record)");
    EXPECT_EQ(functionCount(), before + 1);
    kite::experimental::AudioEngine::end();
    EXPECT_EQ(functionCount(), before) << "the engine ended";
    EXPECT_EQ(callCount(), 0);
    EXPECT_EQ(dump("replaced"), "nil");
}

TEST_F(LuaAudioEngineTest, ProfilePropertiesReadAndWriteTheFields)
{
    // maxInstances is a whole number in the engine, so 2.9 is cut to 2, while minDelay keeps its
    // fraction.
    run("p = ktexp.AudioProfile:new() "
        "p.name = 'effects' p.maxInstances = 2.9 p.minDelay = 0.25");
    EXPECT_EQ(dump("{p.name, p.maxInstances, p.minDelay}"), dump("{'effects', 2, 0.25}"));
    // A number names by its text; anything else empties the name.
    run("p.name = 7");
    EXPECT_EQ(dump("p.name"), dump("'7'"));
    run("p.name = {}");
    EXPECT_EQ(dump("p.name"), dump("''"));
    // The engine's own profile is the same kind of object.
    run("d = ktexp.AudioEngine:getDefaultProfile() d.maxInstances = 3");
    // Reading the field natively proves that the script changed the engine's own profile and not a
    // copy.
    EXPECT_EQ(kite::experimental::AudioEngine::getDefaultProfile()->maxInstances, 3u);
    // The accessors called on anything but a profile raise and change nothing.
    for (const char* self : {"nil", "io.stdout", "{}"}) {
        SCOPED_TRACE(self);
        for (const char* field : {"name", "maxInstances", "minDelay"}) {
            // The accessors are fetched from the class table's .get and .set tables and called
            // directly, because the p.name form would supply a proper profile as self.
            const std::string get = std::string("rawget(ktexp.AudioProfile, '.get').") + field + "(" + self + ")";
            const std::string set = std::string("rawget(ktexp.AudioProfile, '.set').") + field + "(" + self + ", 1)";
            EXPECT_NE(kite::test::luaErrorOf(L, get).find("invalid 'self'"), std::string::npos) << get;
            EXPECT_NE(kite::test::luaErrorOf(L, set).find("invalid 'self'"), std::string::npos) << set;
        }
    }
    // p still has the empty name from the table assignment and its first two numbers. The 3
    // written through d didn't reach it.
    EXPECT_EQ(dump("{p.name, p.maxInstances, p.minDelay}"), dump("{'', 2, 0.25}"));
}

// The entries add nothing to a state whose _G is not a table, and leave the stack as they found it.
TEST(LuaAudioModules, EntriesNeedTheGlobalTable)
{
    // A null state is accepted too: the entry returns 1 as usual.
    EXPECT_EQ(register_kiteaudio_module(nullptr), 1);
    EXPECT_EQ(register_audioengine_module(nullptr), 1);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    // globals keeps the real global table reachable after the field _G is overwritten. Plain
    // global lookups go on working, as they don't pass through that field.
    ASSERT_EQ(luaL_dostring(L, "globals = _G rawset(_G, '_G', 5)"), 0);
    // A marker value: the stack height must still be 1 after both entries.
    lua_pushinteger(L, 42);
    EXPECT_EQ(register_kiteaudio_module(L), 1);
    EXPECT_EQ(register_audioengine_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 1);
    ASSERT_EQ(luaL_dostring(L, "return rawget(globals, 'kt') == nil and rawget(globals, 'ktexp') == nil"), 0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    // With the global table they make their classes, and the class the audio entry opens is kt's only one.
    ASSERT_EQ(luaL_dostring(L, "rawset(globals, '_G', globals)"), 0);
    register_kiteaudio_module(L);
    register_audioengine_module(L);
    EXPECT_EQ(lua_gettop(L), 0);
    // The count of 1 shows that the second entry put its classes in ktexp and added nothing to kt.
    ASSERT_EQ(luaL_dostring(L, "local n = 0 for _ in pairs(kt) do n = n + 1 end "
                               "return n == 1 and type(kt.SimpleAudioEngine.getInstance) == 'function' "
                               "and type(ktexp.AudioEngine.setFinishCallback) == 'function'"),
              0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_close(L);
}

} // namespace
