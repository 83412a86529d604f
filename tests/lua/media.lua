-- The video player's and the web view's hand-written functions: the web view's three loading
-- callbacks against the Linux part (no web engine: a load that may start fails at the next
-- frame), the player's event listener, their handler ids, and their argument-count errors.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local start = registry.functionCount()

-- ---- web view ----
local web = ktexp.WebView:create()
scene:addChild(web)
check.eq(tolua.type(web), "ktexp.WebView", "the class")
check.eq(web:canGoBack(), false, "no history")

local failed = {}
web:setOnDidFailLoading(function(sender, url)
    check.eq(sender, web, "the sender is the web view")
    failed[#failed + 1] = url
end)
web:setOnDidFinishLoading(function() failed[#failed + 1] = "finished?" end)

-- What the should-start callback answers decides whether the load starts (and so fails here).
local answers = {
    {function() return true end, true, "true"},
    {function() return 1 end, true, "1"},
    {function() end, false, "nothing"},
    {function() return false end, false, "false"},
    {function() return 0 end, false, "0"},
}
for i, case in ipairs(answers) do
    local asked
    web:setOnShouldStartLoading(function(sender, url)
        check.eq(sender, web, "the sender of should-start")
        asked = url
        return case[1]()
    end)
    failed = {}
    local url = "http://a.b/page" .. i
    web:loadURL(url)
    check.eq(#failed, 0, "nothing before the next frame")
    step(1)
    check.eq(asked, url, "should-start asked with the URL, answering " .. case[3])
    check.eq(#failed, case[2] and 1 or 0, "loads that fail, answering " .. case[3])
    if case[2] then
        check.eq(failed[1], url, "the failed load's URL")
    end
end

-- Setting the fail callback again leaves the finish callback as it was (it never runs here).
web:setOnShouldStartLoading(function() return true end)
local second = {}
web:setOnDidFailLoading(function(_, url) second[#second + 1] = url end)
failed = {}
web:loadHTMLString("<p>hi</p>", "http://a.b/x y")
step(1)
check.eq(table.concat(second, ","), "http://a.b/x%20y", "the HTML's base URL, blanks escaped")
check.eq(#failed, 0, "the replaced fail callback is not called")

-- ---- video player ----
local player = ktexp.VideoPlayer:create()
scene:addChild(player)
check.eq(tolua.type(player), "ktexp.VideoPlayer", "the class")
check.eq(player:isPlaying(), false, "not playing at first")
local heard = {}
player:addEventListener(function(sender, event) heard[#heard + 1] = "first " .. event end)
local withFirst = registry.functionCount()
player:addEventListener(function(sender, event)
    check.eq(sender, player, "the sender is the player")
    heard[#heard + 1] = tolua.type(sender) .. " " .. event
end)
check.eq(registry.functionCount(), withFirst, "the replaced listener's id is released")
player:onPlayEvent(0)
check.eq(player:isPlaying(), true, "playing after event 0")
player:onPlayEvent(3)
check.eq(player:isPlaying(), false, "not after event 3")
check.eq(table.concat(heard, ", "), "ktexp.VideoPlayer 0, ktexp.VideoPlayer 3", "the events")

-- Argument counts, each with its exact text.
local f = function() end
check.errorTexts({
    {function() web:setOnShouldStartLoading() end,
     "ktexp.WebView:setOnShouldStartLoading has wrong number of arguments: 0, was expecting 1\n "},
    {function() web:setOnDidFinishLoading(f, f) end,
     "ktexp.WebView:setOnDidFinishLoading has wrong number of arguments: 2, was expecting 1\n "},
    {function() web:setOnDidFailLoading() end,
     "ktexp.WebView:setOnDidFailLoading has wrong number of arguments: 0, was expecting 1\n "},
    {function() player:addEventListener() end,
     "ktexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n "},
}, "count errors")
check.fails(function() ktexp.VideoPlayer.addEventListener(web, f) end, "invalid 'self'", "a foreign self")
for _, name in ipairs({"setOnShouldStartLoading", "setOnDidFinishLoading", "setOnDidFailLoading"}) do
    check.eq(check.errorText(ktexp.WebView[name], player, f),
             "invalid 'self' in function 'lua_kite_experimental_webview_WebView_" .. name .. "'",
             "a foreign self of " .. name)
end

-- The ids go with their widgets.
scene:removeAllChildren()
web, player = nil, nil
step(2)
collectgarbage()
check.eq(registry.functionCount(), start, "every id released with its widget")
