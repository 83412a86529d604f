#pragma once

struct lua_State;

// Module functions of the generated engine bindings (tools/bindgen). Each creates its module
// table with its classes and returns 1. A Lua stack runs these two by default.
int register_all_kite(lua_State* L);
int register_all_kite_experimental(lua_State* L);
// The UI classes (ktui); register_ui_moudle opens them with their hand-written functions.
int register_all_kite_ui(lua_State* L);
// The video player and web view widgets (ktexp), opened by register_ui_moudle after the UI classes.
int register_all_kite_experimental_video(lua_State* L);
int register_all_kite_experimental_webview(lua_State* L);
// Opened with the client's optional modules (lua/bind/audio/LuaManualAudio.h).
int register_all_kite_audio(lua_State* L);
int register_all_kite_audioengine(lua_State* L);
// kt.LabelBMFont and kt.LabelTTF, run by the deprecated API's registration (lua/bind/LuaDeprecated.h).
int register_all_kite_deprecated_labels(lua_State* L);
// Registered by register_studio_module, not by default.
int register_all_kite_studio(lua_State* L);
int register_all_kite_studioloader(lua_State* L);
