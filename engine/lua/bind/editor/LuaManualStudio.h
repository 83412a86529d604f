#pragma once

struct lua_State;

// The editor module kts: the generated classes and the hand-written functions that take Lua
// functions. The application registers it once at start-up; returns 1.
int register_studio_module(lua_State* L);
// Adds the hand-written functions to the generated kts classes that are there; returns 0.
int register_all_kite_studio_manual(lua_State* L);
// Adds createNode to the generated kt.StudioLoader when it is there; returns 0.
int register_all_kite_studioloader_manual(lua_State* L);
// The class kts.CustomGUIReader with its create, for widget classes defined by scripts; returns 1.
int lua_register_kite_studio_CustomGUIReader(lua_State* L);
