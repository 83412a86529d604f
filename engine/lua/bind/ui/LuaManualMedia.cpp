#include "lua/bind/ui/LuaManualMedia.h"

#include "lua/bind/LuaManualSupport.h"

#include "lua/core/LuaEngine.h"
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

LuaStack* engineStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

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

// The function at index 2 as an id that lives as long as the web view.
int webViewHandler(lua_State* L, WebView* webView)
{
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addCustomHandler(webView, handler);
    return handler;
}

int webViewSetOnShouldStartLoading(lua_State* L)
{
    WebView* webView =
        selfOrRaise<WebView>(L, "ktexp.WebView", "lua_kite_experimental_webview_WebView_setOnShouldStartLoading");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorTrailing, "ktexp.WebView:setOnShouldStartLoading", argc, 1);
    const int handler = webViewHandler(L, webView);
    webView->setOnShouldStartLoading(
        [handler](WebView* sender, const std::string& url) { return callWithUrl(handler, sender, url) != 0; });
    return 0;
}

int webViewSetOnDidFinishLoading(lua_State* L)
{
    WebView* webView =
        selfOrRaise<WebView>(L, "ktexp.WebView", "lua_kite_experimental_webview_WebView_setOnDidFinishLoading");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorTrailing, "ktexp.WebView:setOnDidFinishLoading", argc, 1);
    const int handler = webViewHandler(L, webView);
    webView->setOnDidFinishLoading(
        [handler](WebView* sender, const std::string& url) { callWithUrl(handler, sender, url); });
    return 0;
}

int webViewSetOnDidFailLoading(lua_State* L)
{
    WebView* webView =
        selfOrRaise<WebView>(L, "ktexp.WebView", "lua_kite_experimental_webview_WebView_setOnDidFailLoading");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorTrailing, "ktexp.WebView:setOnDidFailLoading", argc, 1);
    const int handler = webViewHandler(L, webView);
    webView->setOnDidFailLoading(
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
    player->addEventListener([handler](Ref* sender, VideoPlayer::EventType type) {
        LuaStack* stack = engineStack();
        if (!stack)
            return;
        stack->pushObject(sender, "kt.Ref");
        stack->pushInt(static_cast<int>(type));
        stack->executeFunctionByHandler(handler, 2);
        stack->clean();
    });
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
