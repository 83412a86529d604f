#include "lua/bind/ui/LuaManualMedia.h"

#include "lua/bind/LuaManualSupport.h"

#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"

using namespace kite;
using namespace kite::lua_manual;
using kite::experimental::ui::VideoPlayer;
using kite::experimental::ui::WebView;

namespace {

// ---- web view ----

// Calls the function of the id with (web view, url); the function's first result, or 0.
int callWithUrl(int handler, WebView* webView, const std::string& url)
{
    LuaStack* stack = engineStack();
    if (!stack)
        return 0;
    stack->pushObject(webView, "ktexp.WebView");
    stack->pushString(url.c_str());
    const int result = stack->executeFunctionByHandler(handler, 2);
    stack->clean();
    return result;
}

// The web view of a setOn... call with one argument, raising with the method's texts otherwise;
// the function at index 2 becomes an id that lives as long as the web view.
WebView* webViewListener(lua_State* L, const char* method, const char* function, int* handler)
{
    WebView* webView = selfOrRaise<WebView>(L, "ktexp.WebView", function);
    const int argc = argumentCount(L);
    if (argc != 1)
        luaL_error(L, kCountErrorTrailing, method, argc, 1);
    *handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addCustomHandler(webView, *handler);
    return webView;
}

int webViewSetOnShouldStartLoading(lua_State* L)
{
    int handler = 0;
    webViewListener(L, "ktexp.WebView:setOnShouldStartLoading",
                    "lua_kite_experimental_webview_WebView_setOnShouldStartLoading", &handler)
        ->setOnShouldStartLoading(
            [handler](WebView* sender, const std::string& url) { return callWithUrl(handler, sender, url) != 0; });
    return 0;
}

int webViewSetOnDidFinishLoading(lua_State* L)
{
    int handler = 0;
    webViewListener(L, "ktexp.WebView:setOnDidFinishLoading",
                    "lua_kite_experimental_webview_WebView_setOnDidFinishLoading", &handler)
        ->setOnDidFinishLoading(
            [handler](WebView* sender, const std::string& url) { callWithUrl(handler, sender, url); });
    return 0;
}

int webViewSetOnDidFailLoading(lua_State* L)
{
    int handler = 0;
    webViewListener(L, "ktexp.WebView:setOnDidFailLoading", "lua_kite_experimental_webview_WebView_setOnDidFailLoading",
                    &handler)
        ->setOnDidFailLoading(
            [handler](WebView* sender, const std::string& url) { callWithUrl(handler, sender, url); });
    return 0;
}

// ---- video player ----

int videoPlayerAddEventListener(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorTrailing, "ktexp.VideoPlayer:addEventListener", argc, 1);
    VideoPlayer* player =
        selfOrRaise<VideoPlayer>(L, "ktexp.VideoPlayer", "lua_kite_experimental_video_VideoPlayer_addEventListener");
    const int handler = toluafix_ref_function(L, 2, 0);
    // Held under the player: a new listener releases the id it replaces, and the last goes with the
    // player, so listeners set again and again leave nothing behind.
    ScriptHandlerMgr::getInstance()->addObjectHandler(player, handler, ScriptHandlerMgr::HandlerType::VideoPlayerEvent);
    player->addEventListener(eventCallback<VideoPlayer::EventType>(handler));
    return 0;
}

} // namespace

int register_all_kite_experimental_video_manual(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg player[] = {{"addEventListener", videoPlayerAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktexp.VideoPlayer", player);
    return 0;
}

int register_all_kite_experimental_webview_manual(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg webView[] = {{"setOnShouldStartLoading", webViewSetOnShouldStartLoading},
                                {"setOnDidFinishLoading", webViewSetOnDidFinishLoading},
                                {"setOnDidFailLoading", webViewSetOnDidFailLoading},
                                {nullptr, nullptr}};
    addFunctions(L, "ktexp.WebView", webView);
    return 0;
}
