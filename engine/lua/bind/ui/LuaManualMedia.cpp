#include "lua/bind/ui/LuaManualMedia.h"

#include "lua/bind/LuaManualSupport.h"

#include "lua/core/LuaStack.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"

using namespace kite;
using namespace kite::lua_manual;
using kite::experimental::ui::VideoPlayer;
using kite::experimental::ui::WebView;

namespace {

// ---- web view ----

// Calls the function with (web view, url); the function's first result, or 0.
int callWithUrl(const LuaFunction& function, WebView* webView, const std::string& url)
{
    LuaStack* stack = function.stack();
    if (!stack)
        return 0;
    stack->pushObject(webView, "ktexp.WebView");
    stack->pushString(url.c_str());
    const int result = stack->executeFunctionByHandler(function.handler(), 2);
    stack->clean();
    return result;
}

// The web view of a setOn... call with one argument, raising with the method's texts otherwise.
// Its callers take the function at index 2 after this call, as a share held by the callback.
WebView* webViewListener(lua_State* L, const char* method, const char* function)
{
    WebView* webView = selfOrRaise<WebView>(L, "ktexp.WebView", function);
    const int argc = argumentCount(L);
    if (argc != 1)
        luaL_error(L, kCountErrorTrailing, method, argc, 1);
    return webView;
}

int webViewSetOnShouldStartLoading(lua_State* L)
{
    webViewListener(L, "ktexp.WebView:setOnShouldStartLoading",
                    "lua_kite_experimental_webview_WebView_setOnShouldStartLoading")
        ->setOnShouldStartLoading([held = sharedFunction(L, 2)](WebView* sender, const std::string& url) {
            return callWithUrl(*held, sender, url) != 0;
        });
    return 0;
}

int webViewSetOnDidFinishLoading(lua_State* L)
{
    webViewListener(L, "ktexp.WebView:setOnDidFinishLoading",
                    "lua_kite_experimental_webview_WebView_setOnDidFinishLoading")
        ->setOnDidFinishLoading([held = sharedFunction(L, 2)](WebView* sender, const std::string& url) {
            callWithUrl(*held, sender, url);
        });
    return 0;
}

int webViewSetOnDidFailLoading(lua_State* L)
{
    webViewListener(L, "ktexp.WebView:setOnDidFailLoading", "lua_kite_experimental_webview_WebView_setOnDidFailLoading")
        ->setOnDidFailLoading([held = sharedFunction(L, 2)](WebView* sender, const std::string& url) {
            callWithUrl(*held, sender, url);
        });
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
    // Held by the listener: a new listener releases the function it replaces, and the last goes with
    // the player, so listeners set again and again leave nothing behind.
    player->addEventListener(eventCallback<VideoPlayer::EventType>(sharedFunction(L, 2)));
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
