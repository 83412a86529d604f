#pragma once

struct lua_State;

// The functions of ktexp.VideoPlayer and ktexp.WebView that take Lua functions, added into the
// generated class tables when they exist. Each returns 0.
int register_all_kite_experimental_video_manual(lua_State* L);
int register_all_kite_experimental_webview_manual(lua_State* L);
