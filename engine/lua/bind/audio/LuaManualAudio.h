#pragma once

struct lua_State;

// The two optional audio modules the client opens after the stack is up. Each does nothing when
// the global "_G" is not a table, adds its functions only to the class tables it finds, leaves the
// stack as it found it and returns 1.

// kt.SimpleAudioEngine (generated).
int register_kiteaudio_module(lua_State* L);
// ktexp.AudioEngine and ktexp.AudioProfile (generated), with the profile's name, maxInstances and
// minDelay as properties and AudioEngine:setFinishCallback(id, function).
int register_audioengine_module(lua_State* L);
