#pragma once

struct lua_State;

// Opens the UI modules: the generated ktui classes, then the hand-written functions below, then the
// script side of kt.EventListenerFocus. Returns 1. (The name keeps the spelling scripts' hosts know.)
int register_ui_moudle(lua_State* L);

// The ktui functions that take Lua functions, and the margin accessors of layout parameters, added
// into the generated class tables. Returns 0.
int register_all_kite_ui_manual(lua_State* L);
