-- The audio classes from a script: effects and music through kt.SimpleAudioEngine, instances
-- through ktexp.AudioEngine.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local tone = here .. "../fixtures/audio/sine_mono_16.wav"
local MUTED, NO_SOURCE = 267312043, 267313068

local audio = kt.SimpleAudioEngine:getInstance()
check.eq(tolua.type(audio), "kt.SimpleAudioEngine", "the singleton's class")
local id = audio:playEffect(tone)
check.truthy(id ~= MUTED and id ~= NO_SOURCE, "a source plays the effect, got " .. tostring(id))
audio:pauseEffect(id)
audio:resumeEffect(id)
audio:stopEffect(id)
check.eq(audio:playEffect(here .. "no-such-sound.wav", false, 1, 0, 1), MUTED, "a missing file plays nothing")
audio:preloadEffect(tone)
audio:unloadEffect(tone)
audio:setEffectsVolume(2)
check.eq(audio:getEffectsVolume(), 1, "clamped")

audio:playMusic(tone, true)
check.eq(audio:isMusicPlaying(), true, "music plays")
check.eq(audio:willPlayMusic(), true)
audio:pauseMusic()
check.eq(audio:isMusicPlaying(), false, "paused")
audio:resumeMusic()
check.eq(audio:isMusicPlaying(), true, "resumed")
audio:rewindMusic()
audio:setMusicVolume(0.5)
check.near(audio:getMusicVolume(), 0.5, "music volume")
audio:stopMusic()
check.eq(audio:isMusicPlaying(), false, "stopped")
audio:preloadMusic(tone)
kt.SimpleAudioEngine:destroyInstance()
check.eq(kt.SimpleAudioEngine:getInstance():isMusicPlaying(), false, "a fresh engine after destroyInstance")
kt.SimpleAudioEngine:destroyInstance()

local AudioEngine = ktexp.AudioEngine
check.truthy(AudioEngine:lazyInit(), "the null device is a device")
check.eq(AudioEngine:setMaxAudioInstance(40), false, "at most 32")
check.eq(AudioEngine:setMaxAudioInstance(8), true)
check.eq(AudioEngine:getMaxAudioInstance(), 8)
local profile = ktexp.AudioProfile:new()
check.eq(tolua.type(profile), "ktexp.AudioProfile")
check.eq(tolua.type(AudioEngine:getDefaultProfile()), "ktexp.AudioProfile")
check.eq(AudioEngine:getProfile("nobody"), nil)
local instance = AudioEngine:play2d(tone, true, 3)
check.truthy(instance >= 0, "an audio id")
check.truthy(AudioEngine:getState(instance) >= 0, "initialising or playing")
check.eq(AudioEngine:getVolume(instance), 1, "volume clamped")
check.eq(AudioEngine:isLoop(instance), true)
AudioEngine:setLoop(instance, false)
check.eq(AudioEngine:isLoop(instance), false)
check.eq(AudioEngine:play2d(here .. "no-such-sound.wav"), -1, "a missing file")
AudioEngine:stop(instance)
check.eq(AudioEngine:getState(instance), -1, "stopped ids are gone")
AudioEngine:setMaxAudioInstance(32)
AudioEngine["end"](AudioEngine)
