-- Game callbacks that close or unregister what is calling them, as games write them: a one-shot
-- reply, the broadcast bar's show function, a message box's answer, a panel's close hook, and a
-- panel whose scene went. Each takes effect once, and nothing reads what it let go.
local check = require "support.check"
local stage = require "support.stage"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local files = kt.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
-- Its bar script hands each broadcast to on_show_broad; the bar's layout comes from the next.
files:addSearchPath(here .. "../fixtures/panels/broadcast_acting/", true)
files:addSearchPath(here .. "../fixtures/panels/broadcast/")
files:addSearchPath(here .. "../fixtures/panels/base/")
files:addSearchPath(here .. "../fixtures/panels/alert/")

appFacade()
local facade = AppFacade:getInstance()
facade:translateSceneByMediator("MainMediator", "GameScene")
step(1)

local operated = {}
function gFn_on_operate_panel(op, name)
    operated[#operated + 1] = op .. ":" .. name
end
local function takeOperated()
    local taken = table.concat(operated, ",")
    operated = {}
    return taken
end
local function layer(name)
    local scene = facade:getCurrentGameScene()
    return tolua.cast(scene[name](scene), "kt.Node")
end

local waitUntil = stage.waitUntil

-- ---- one-shot replies, from the backend on 127.0.0.1 ----------------------------------------

check.truthy(connectGame((backend())), "connected to the backend's game port")
local ECHO, ECHO_COMPRESSED = 1, 2
local function send(opcode, text)
    local message = TransMsg()
    message:writeString(text)
    NetUtils:sendMessage(opcode, message)
end
local function payload(msg)
    return msg:readStringByLength(msg:remainSize())
end

-- Each row's receivers hear two echoes of "ping"; the marker's echo, behind them on the stream,
-- tells that both have been delivered.
local heard = {}
local replies = {
    {"a function that unregisters its opcode", function()
        function onReply(msg, opcode)
            heard[#heard + 1] = "function " .. payload(msg)
            NetUtils:unregisterProtocolCallback(opcode)
        end
        NetUtils:registerNetRecvScriptCallback(ECHO, "onReply")
    end, "function ping"},
    {"a function that unregisters its opcode before the opcode's handler", function()
        function onReply(msg, opcode)
            heard[#heard + 1] = "function " .. payload(msg)
            NetUtils:unregisterProtocolCallback(opcode)
        end
        NetUtils:registerNetRecvScriptCallback(ECHO, "onReply")
        NetUtils:registerNetRecvScriptHandler(ECHO, function(event, msg)
            heard[#heard + 1] = "handler " .. payload(msg)
        end)
    end, "function ping"},
    {"a handler that unregisters its opcode", function()
        NetUtils:registerNetRecvScriptHandler(ECHO, function(event, msg)
            heard[#heard + 1] = "handler " .. payload(msg)
            NetUtils:unregisterProtocolCallback(ECHO)
        end)
    end, "handler ping"},
    {"a function that leaves the next reply to another function", function()
        function onReply(msg, opcode)
            heard[#heard + 1] = "function " .. payload(msg)
            NetUtils:unregisterProtocolCallback(opcode)
            NetUtils:registerNetRecvScriptCallback(opcode, "onNext")
        end
        function onNext(msg, opcode)
            heard[#heard + 1] = "next " .. payload(msg)
            NetUtils:unregisterProtocolCallback(opcode)
        end
        NetUtils:registerNetRecvScriptCallback(ECHO, "onReply")
        NetUtils:registerNetRecvScriptHandler(ECHO, function(event, msg)
            heard[#heard + 1] = "handler " .. payload(msg)
        end)
    end, "function ping,next ping"},
}
local markers = 0
NetUtils:registerNetRecvScriptHandler(ECHO_COMPRESSED, function() markers = markers + 1 end)
for _, row in ipairs(replies) do
    local name, register, expected = row[1], row[2], row[3]
    heard = {}
    register()
    send(ECHO, "ping")
    send(ECHO, "ping")
    local marker = markers + 1
    send(ECHO_COMPRESSED, "marker")
    waitUntil(function() return markers >= marker end, name)
    check.eq(table.concat(heard, ","), expected, name)
    check.eq(NetUtils:isRegistedProtocol(ECHO), false, name .. ": unregistered")
end
NetUtils:unregisterProtocolCallback(ECHO_COMPRESSED)

-- A reply that changes the scene, as a login reply does: heard once, and the new scene runs.
do
    local before = kt.Director:getInstance():getRunningScene()
    local changes = 0
    NetUtils:registerNetRecvScriptHandler(ECHO, function()
        changes = changes + 1
        NetUtils:unregisterProtocolCallback(ECHO)
        facade:translateSceneByMediator("MainMediator", "GameScene")
    end)
    send(ECHO, "ping")
    waitUntil(function() return changes > 0 end, "a reply that changes the scene")
    step(2)
    check.eq(changes, 1, "a reply that changes the scene: heard once")
    check.truthy(kt.Director:getInstance():getRunningScene() ~= before, "the new scene runs")
    check.truthy(tolua.isnull(before), "and the old one went")
    check.truthy(facade:getCurrentGameScene() ~= nil, "through the facade")
end

-- ---- the broadcast bar's show function closes the bar ----------------------------------------

local shown = 0
local function closingShow(label, tag)
    shown = shown + 1
    label:setString(tag)
    facade:sendNotification("close_broadcast")
end
local function catchBroadcast(tag)
    local body = ProtocolUtils()
    body:setTag(tag)
    facade:sendNotification("catch_broadcast", body)
end
local function openEmptyBar()
    on_show_broad = nil
    facade:sendNotification("show_broadcast")
    check.eq(takeOperated(), "1:Broadcast")
    step(1)
end

local bars = {
    {"as the bar opens", function()
        catchBroadcast("/bc_match")
        facade:sendNotification("show_broadcast")
    end, "2:,1:"},
    {"as the bar is shown again", function()
        openEmptyBar()
        on_show_broad = closingShow
        catchBroadcast("/bc_cup")
        facade:sendNotification("show_broadcast")
    end, "2:,4:"},
    {"on the frame after a broadcast arrives", function()
        openEmptyBar()
        -- Hidden, the bar scrolls nothing: the next broadcast starts on the next frame.
        facade:sendNotification("hide_broadcast")
        check.eq(takeOperated(), "3:Broadcast")
        on_show_broad = closingShow
        catchBroadcast("/bc_train")
        step(1)
    end, "2:"},
}
for _, row in ipairs(bars) do
    local name, run, expected = row[1], row[2], row[3]
    local before = layer("getTipLayer"):getChildrenCount()
    shown = 0
    on_show_broad = closingShow
    run()
    check.eq(shown, 1, name .. ": shown once")
    check.eq(takeOperated(), expected, name)
    check.eq(facade:hasMediator("Broadcast"), false, name .. ": the bar is closed")
    check.eq(layer("getTipLayer"):getChildrenCount(), before, name .. ": and gone from the tips layer")
    step(1)
end
on_show_broad = nil

-- A show function that takes the text out of the bar, which then closes: the text's scroll, which
-- calls back into the bar, goes with the bar, and the text plays on wherever the script puts it.
do
    local taken
    on_show_broad = function(label)
        taken = label
        taken:retain()
        taken:removeFromParent()
    end
    catchBroadcast("/bc_taken")
    facade:sendNotification("show_broadcast")
    takeOperated()
    facade:sendNotification("close_broadcast")
    takeOperated()
    on_show_broad = nil
    check.eq(facade:hasMediator("Broadcast"), false, "a bar whose text was taken: closed")
    check.eq(taken:getNumberOfRunningActions(), 0, "the taken text no longer scrolls for the bar")
    layer("getTipLayer"):addChild(taken)
    taken:release()
    kt.Director:getInstance():getActionManager():update(10)
    step(1)
    taken:removeFromParent()
    step(1)
end

-- ---- a message box's answer closes the box ---------------------------------------------------

local answers = {}
function ok_closes()
    answers[#answers + 1] = "ok"
    UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
end
function ok_closes_and_asks_again()
    ok_closes()
    UIOperatorUtils:showScriptAlert("again", EMSG_ALERT)
end

-- A box shown a frame ago (so that only its parent holds it).
local function shownBox(text, okScript)
    UIOperatorUtils:showScriptAlert(text, EMSG_ALERT, okScript)
    check.eq(takeOperated(), "1:Alert")
    step(1)
    return tolua.cast(UIOperatorUtils:getPanelByMediator("Alert"), "Alert")
end

local tipsBefore = layer("getTipLayer"):getChildrenCount()
local box = shownBox("sure?", "ok_closes")
box:onOk()
check.eq(table.concat(answers, ","), "ok")
check.eq(takeOperated(), "2:", "closed, and not disabled afterwards")
check.eq(facade:hasMediator("Alert"), false)
check.truthy(tolua.isnull(box), "the box is gone")
check.eq(layer("getTipLayer"):getChildrenCount(), tipsBefore)

-- The answer that asks again leaves the new box open and enabled.
answers = {}
box = shownBox("sure?", "ok_closes_and_asks_again")
box:onOk()
check.eq(table.concat(answers, ","), "ok")
check.eq(takeOperated(), "2:,1:Alert", "the new box is not disabled")
check.truthy(tolua.isnull(box), "the first box is gone")
local second = UIOperatorUtils:getPanelByMediator("Alert")
check.truthy(second ~= nil, "a new box")
check.eq(tolua.cast(second, "kt.Node"):isVisible(), true)
check.eq(tolua.cast(second:getRootLayout(), "ktui.Widget"):isTouchEnabled(), true, "and enabled")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
takeOperated()
step(1)

-- The box's content function closes the box it fills.
box = shownBox("first")
local fill = message_box_content
function message_box_content()
    UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
end
UIOperatorUtils:showScriptAlert("second")
message_box_content = fill
check.eq(takeOperated(), "2:,5:", "closed; the enable finds no box")
check.eq(facade:hasMediator("Alert"), false)
check.truthy(tolua.isnull(box), "the box is gone")
step(1)

-- ---- a panel's close hook closes its own panel -------------------------------------------------

-- No script file of that name: the test's globals are the panel's functions.
local hooks = 0
function closing_hook_close(panel)
    hooks = hooks + 1
    UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "hooked")
end
local closings = {
    {"closed by its name", function()
        UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "hooked")
    end, "2:,2:"},
    {"when its scene leaves", function()
        facade:translateSceneByMediator("MainMediator", "GameScene")
        step(2)
    end, "2:"},
}
for _, row in ipairs(closings) do
    local name, run, expected = row[1], row[2], row[3]
    hooks = 0
    local before = layer("getUILayer"):getChildrenCount()
    local panel = UIOperatorUtils:openScriptPanelByMediator("hooked", "BaseMediator", "ui/probe.json", "closing_hook")
    check.eq(takeOperated(), "1:hooked", name)
    step(1)
    run()
    check.eq(hooks, 1, name .. ": the hook ran once")
    check.eq(takeOperated(), expected, name)
    check.eq(facade:hasMediator("hooked"), false, name .. ": unregistered")
    check.truthy(tolua.isnull(panel), name .. ": the panel is gone")
    check.eq(layer("getUILayer"):getChildrenCount(), before, name .. ": nothing left on the layer")
    step(1)
end

-- An open function that closes its panel at once.
function opening_hook_open(panel)
    UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "opened")
end
local uiBefore = layer("getUILayer"):getChildrenCount()
check.truthy(UIOperatorUtils:openScriptPanelByMediator("opened", "BaseMediator", "ui/probe.json", "opening_hook"))
check.eq(takeOperated(), "2:,1:", "closed inside its opening")
check.eq(facade:hasMediator("opened"), false)
check.eq(layer("getUILayer"):getChildrenCount(), uiBefore)
step(1)

-- A panel whose root layout a script took off the stage still shows, hides and closes.
do
    local panel = UIOperatorUtils:openScriptPanelByMediator("rooted", "BaseMediator", "ui/probe.json", "")
    takeOperated()
    step(1)
    local root = tolua.cast(panel:getRootLayout(), "ktui.Widget")
    root:removeFromParent()
    step(1)
    for _, op in ipairs({UIOP_HIDE, UIOP_SHOW, UIOP_DISENABLE, UIOP_ENABLE}) do
        UIOperatorUtils:doPanelOpCmdByMediator(op, "rooted")
    end
    check.eq(root:isVisible(), true, "a taken layout: still shown")
    UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "rooted")
    takeOperated()
    check.eq(facade:hasMediator("rooted"), false, "a taken layout: the panel closed")
    step(1)
    check.truthy(tolua.isnull(panel) and tolua.isnull(root), "a taken layout: it goes with its panel")
end

-- ---- a panel whose scene went ----------------------------------------------------------------

-- Its layout's tap changes the scene; the panel goes with the old scene, its mediator with it.
local switcher = UIOperatorUtils:openScriptPanelByMediator("switcher", "BaseMediator", "ui/probe.json", "")
check.eq(takeOperated(), "1:switcher")
local root = tolua.cast(switcher:getRootLayout(), "ktui.Widget")
local taps = 0
root:addClickEventListener(function()
    taps = taps + 1
    facade:translateSceneByMediator("MainMediator", "GameScene")
end)
step(1)
local centre = root:convertToWorldSpace({x = 20, y = 15})
stage.tap(centre.x, centre.y)
check.eq(taps, 1, "the layout was tapped")
step(2)
check.truthy(tolua.isnull(switcher), "the panel went with its scene")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "switcher")
check.eq(takeOperated(), "", "closing a panel that is gone does nothing")
check.eq(facade:hasMediator("switcher"), false, "its mediator went with it")
check.eq(UIOperatorUtils:getPanelByMediator("switcher"), nil)
-- The name opens a panel on the new scene.
local again = UIOperatorUtils:openScriptPanelByMediator("switcher", "BaseMediator", "ui/probe.json", "")
check.truthy(again ~= nil, "opened again")
check.eq(layer("getUILayer"):getChildrenCount(), 2)
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "switcher")
check.eq(takeOperated(), "1:switcher,2:")
step(1)

-- ---- a scene's layer taken out -----------------------------------------------------------------

-- The layer stays the scene's, off the stage: a panel opened later goes onto it and closes.
local uiLayer = layer("getUILayer")
uiLayer:removeFromParent()
step(1)
local stray = UIOperatorUtils:openScriptPanelByMediator("stray", "BaseMediator", "ui/probe.json", "")
check.truthy(stray ~= nil)
check.eq(uiLayer:getChildrenCount(), 2, "on the layer taken out")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "stray")
check.eq(takeOperated(), "1:stray,2:")
check.eq(facade:hasMediator("stray"), false)
step(1)

-- ---- a scene replaced past the facade --------------------------------------------------------

-- Through the director: the scene goes, its mediator forgets it, and the facade has no current
-- scene to hand out.
kt.Director:getInstance():replaceScene(kt.Scene:create())
step(2)
check.truthy(facade:getCurrentSceneMediator() ~= nil, "the mediator stays")
check.eq(facade:getCurrentGameScene(), nil, "no current game scene")
facade:sendNotification("show_waiting")
local orphan = UIOperatorUtils:openScriptPanelByMediator("orphan", "BaseMediator", "ui/probe.json", "")
check.truthy(orphan ~= nil)
check.eq(takeOperated(), "1:orphan", "registered, with nowhere to open")
step(1)
check.eq(facade:hasMediator("orphan"), false, "the panel nobody held went, its mediator with it")
facade:translateSceneByMediator("MainMediator", "GameScene")
step(1)
check.truthy(facade:getCurrentGameScene() ~= nil, "the facade changes scenes as before")

-- ---- the launcher's background emptied ------------------------------------------------------

-- Its updater is a child of the background, which a script may empty; the scene still asks it.
local launcher = tolua.cast(LauncherScene:createScene(), "LauncherScene")
tolua.cast(launcher, "kt.Ref"):retain()
tolua.cast(launcher:getBackground(), "kt.Node"):removeAllChildren()
step(1)
check.eq(launcher:getGameServerNum(), 0, "the updater still answers")
check.eq(launcher:getVersion(), "")
tolua.cast(launcher, "kt.Ref"):release()
step(1)

files:setSearchPaths(savedPaths)
