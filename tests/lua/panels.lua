-- Panels from a script: UIOperatorUtils opens them through mediators on the current scene's
-- layers and operates them by mediator name; BasePanel's own members; what the script function
-- "gFn_on_operate_panel" hears.
local check = require "support.check"
local game = require "support.game_stage"

local files = kt.FileUtils:getInstance()
local searchPaths = files:getSearchPaths()
local facade, scene = game.start({"base", "alert"})
local uiLayer = tolua.cast(scene:getUILayer(), "kt.Layer")
local tipLayer = tolua.cast(scene:getTipLayer(), "kt.Layer")

local operated = {}
function gFn_on_operate_panel(op, name)
    operated[#operated + 1] = op .. ":" .. name
end
local function takeOperated()
    local taken = table.concat(operated, ",")
    operated = {}
    return taken
end

-- ---- constants ---------------------------------------------------------------------------

local constants = {
    UIOP_UNKNOW = 0, UIOP_OPEN = 1, UIOP_CLOSE = 2, UIOP_HIDE = 3, UIOP_SHOW = 4, UIOP_ENABLE = 5,
    UIOP_DISENABLE = 6, EUI_BKG = 0, EUI_GUI = 1, EUI_TIP = 2, EUI_GUID = 3, EMSG_TIP = 1, EMSG_ALERT = 2,
    TOUCH_EVENT_BEGAN = 0, TOUCH_EVENT_MOVED = 1, TOUCH_EVENT_ENDED = 2, TOUCH_EVENT_CANCELED = 3,
}
for name, value in pairs(constants) do
    check.eq(_G[name], value, name)
end

-- ---- a script panel through its mediator ---------------------------------------------------

panel_calls = {}
local panel = UIOperatorUtils:openScriptPanelByMediator("probe", "BaseMediator", "ui/probe.json", "recording_panel")
check.eq(tolua.type(panel), "BasePanel")
check.eq(table.concat(panel_calls, ","), "file,init BasePanel,open BasePanel", "made, then opened")
check.eq(takeOperated(), "1:probe")
check.eq(facade:hasMediator("probe"), true)
check.truthy(rawequal(UIOperatorUtils:getPanelByMediator("probe"), panel), "the mediator's panel")
check.eq(UIOperatorUtils:getPanelByMediator("nobody"), nil, "no mediator of that name")
check.eq(uiLayer:getChildrenCount(), 2, "the panel and its layout on the UI layer (the default)")
local root = tolua.cast(panel:getRootLayout(), "ktui.Widget")
check.eq(root:getName(), "root")
check.eq(root:isVisible(), true)

-- The record of "BasePanel" keeps the names it was given, for Lua and for later panels.
local record = RuntimePanel:load("BasePanel")
check.eq(record.m_jsonFileName, "ui/probe.json")
check.eq(record.m_scriptFileName, "recording_panel")
panel_calls = {}
local another = UIOperatorUtils:createPanelByClassName("BasePanel")
check.eq(tolua.type(another), "BasePanel")
check.truthy(another:getRootLayout() ~= nil, "read from the record's layout")
check.eq(table.concat(panel_calls, ","), "file,init BasePanel", "with the record's script")
check.eq(tolua.cast(another, "kt.Node"):getParent(), nil, "made, not opened")
check.eq(UIOperatorUtils:createPanelByClassName("NoSuchPanel"), nil)

-- The same mediator name again: nil, and nothing changes.
check.eq(UIOperatorUtils:openScriptPanelByMediator("probe", "BaseMediator", "ui/probe.csb", "other"), nil)
check.eq(record.m_jsonFileName, "ui/probe.json", "nothing was made")
check.eq(takeOperated(), "")
check.eq(UIOperatorUtils:openScriptPanelByMediator("fresh", "NoSuchMediator", "ui/probe.json", "x"), nil,
         "an unknown mediator class")
check.eq(UIOperatorUtils:openScriptPanelByMediator("fresh", "BaseMediator", "ui/missing.json", "x"), nil,
         "a layout that cannot be read")
check.eq(facade:hasMediator("fresh"), false)
check.eq(UIOperatorUtils:openScriptPanelByMediator("", "BaseMediator", "ui/probe.json", ""), nil,
         "the mediator class makes no mediator without a name")
check.eq(takeOperated(), "", "nothing sent for any of them")

-- Operations by mediator name: open and unknown are refused, the others reach the panel.
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_OPEN, "probe")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_UNKNOW, "probe")
UIOperatorUtils:doPanelOpCmdByMediator(7, "probe")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_HIDE, "nobody")
check.eq(takeOperated(), "", "nothing sent")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_HIDE, "probe")
check.eq(root:isVisible(), false, "hidden")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_SHOW, "probe")
check.eq(root:isVisible(), true, "shown")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_DISENABLE, "probe")
check.eq(root:isTouchEnabled(), false, "disabled")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_ENABLE, "probe")
check.eq(root:isTouchEnabled(), true, "enabled")
check.eq(takeOperated(), "3:probe,4:probe,6:probe,5:probe")

panel_calls = {}
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "probe")
check.eq(table.concat(panel_calls, ","), "close BasePanel", "the panel left the stage")
check.eq(takeOperated(), "2:", "the name is gone with the mediator")
check.eq(facade:hasMediator("probe"), false, "unregistered")
check.eq(uiLayer:getChildrenCount(), 0, "the panel and its layout are gone")

-- ---- a registered panel class ----------------------------------------------------------------

-- Without a mediator name the panel class name names the mediator; the layer is chosen.
local alert = UIOperatorUtils:openPanelByMediator("Alert", "BaseMediator", EUI_TIP)
check.eq(tolua.type(alert), "BasePanel", "every panel reaches Lua as BasePanel")
check.eq(takeOperated(), "1:Alert")
check.truthy(rawequal(UIOperatorUtils:getPanelByMediator("Alert"), alert), "found by the class name")
check.eq(tipLayer:getChildrenCount(), 2, "on the tips layer")
check.eq(UIOperatorUtils:openPanelByMediator("Alert", "BaseMediator", EUI_TIP), nil, "open already")
check.eq(UIOperatorUtils:openPanelByMediator("NoSuchPanel", "BaseMediator"), nil, "an unknown panel class")
check.eq(facade:hasMediator("NoSuchPanel"), false)
check.eq(takeOperated(), "")
-- The base class's record, without dispatch to the Alert's own.
check.eq(alert:BasePanel__getRuntimePanel().m_lpszClassName, "BasePanel")
check.eq(tolua.cast(alert, "Alert"):BasePanel__getRuntimePanel().m_lpszClassName, "BasePanel")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
check.eq(takeOperated(), "2:")

-- A mediator name given is used.
local named = UIOperatorUtils:openPanelByMediator("Alert", "BaseMediator", EUI_GUI, "named_alert")
check.truthy(named ~= nil)
check.eq(facade:hasMediator("named_alert"), true)
check.eq(facade:hasMediator("Alert"), false)
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "named_alert")
check.eq(takeOperated(), "1:named_alert,2:")

-- ---- message boxes from a script -----------------------------------------------------------

-- Without the alert mediator nothing happens.
local alertMediator = facade:removeMediator("alert_mediator")
check.truthy(alertMediator ~= nil)
UIOperatorUtils:showScriptAlert("unheard")
check.eq(facade:hasMediator("Alert"), false, "no box")
check.eq(takeOperated(), "")
facade:registerMediator(alertMediator)

-- With it the box opens on the tips layer, filled by its script, and its answers call the named
-- globals (an answer closes the box by disabling it).
local answers = {}
function on_ok_answer() answers[#answers + 1] = "ok" end
function on_cancel_answer() answers[#answers + 1] = "cancel" end
alert_calls = {}
UIOperatorUtils:showScriptAlert("hello", EMSG_ALERT, "on_ok_answer", "on_cancel_answer")
check.eq(table.concat(alert_calls, ","), "init BasePanel,content 2 hello,open")
check.eq(takeOperated(), "1:Alert")
local box = tolua.cast(UIOperatorUtils:getPanelByMediator("Alert"), "Alert")
check.eq(tolua.type(box), "Alert")
check.eq(box:BasePanel__getRuntimePanel().m_lpszClassName, "BasePanel", "the base's record on an Alert too")
box:onOk()
check.eq(takeOperated(), "6:Alert")
box:onCancell()
box:onClose()
check.eq(table.concat(answers, ","), "ok,cancel,cancel")
check.eq(takeOperated(), "6:Alert,6:Alert")

-- The defaults: a tip without script functions, in the same box.
UIOperatorUtils:showScriptAlert("tip")
check.eq(alert_calls[#alert_calls], "content 1 tip")
check.eq(takeOperated(), "5:Alert")
box:onOk()
check.eq(table.concat(answers, ","), "ok,cancel,cancel", "no script function named")
check.eq(takeOperated(), "6:Alert")
check.fails(function() Alert.onOk(nil) end, ": invalid 'self' in function 'onOk'$")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
check.eq(takeOperated(), "2:")

-- ---- BasePanel's own members ---------------------------------------------------------------

panel_calls = {}
local own = BasePanel:create("ui/probe.json", "recording_panel")
check.eq(tolua.type(own), "BasePanel")
check.eq(table.concat(panel_calls, ","), "file,init BasePanel")
check.eq(BasePanel:create("ui/missing.json"), nil, "nil on failure")
check.eq(BasePanel:create(""), nil, "no layout name")
check.eq(tolua.type(BasePanel:create("ui/probe.json"):getRootLayout()), "kite::ui::Widget")

-- open takes any node a script holds: an engine node of any class, or a value of the API's own
-- node type; nothing else.
local holder = kt.Node:create()
tolua.cast(scene:getStage(), "kt.Scene"):addChild(holder)
check.fails(function() own:open(nil) end, ": error in function 'open'%.", "nil")
check.fails(function() own:open(kt.Animation:create()) end, ": error in function 'open'%.", "not a node")
check.fails(function() own:open(facade) end, ": error in function 'open'%.", "not a node either")
check.eq(own:open(holder), true)
check.eq(own:open(holder), false, "open already")
check.eq(table.concat(panel_calls, ","), "file,init BasePanel,open BasePanel")
check.eq(holder:getChildrenCount(), 2)
local ownRoot = tolua.cast(own:getRootLayout(), "ktui.Widget")
own:hide()
check.eq(ownRoot:isVisible(), false)
own:show()
check.eq(ownRoot:isVisible(), true)
own:disable()
check.eq(ownRoot:isTouchEnabled(), false)
own:enable()
check.eq(ownRoot:isTouchEnabled(), true)
check.eq(own:BasePanel__getRuntimePanel().m_lpszClassName, "BasePanel")

-- Each kind of node a script holds takes a panel: the panel and its layout become its children.
local parents = {
    {"kt.Node", kt.Node:create()},
    {"kt.Scene", kt.Scene:create()},
    {"kt.Layer", kt.Layer:create()},
    {"ktui.Layout", ktui.Layout:create()},
    {"kt.Node cast to Node", tolua.cast(kt.Node:create(), "Node")},
    {"kite::Node", tolua.cast(kt.Node:create(), "kite::Node")},
}
for _, case in ipairs(parents) do
    local opened = BasePanel:create("ui/probe.json")
    local parent = tolua.cast(case[2], "kt.Node")
    local before = parent:getChildrenCount()
    check.eq(opened:open(case[2]), true, case[1])
    check.eq(parent:getChildrenCount(), before + 2, case[1])
    check.truthy(rawequal(tolua.cast(opened, "kt.Node"):getParent(), parent), case[1] .. ": the panel's parent")
end

-- A panel the script deletes (once the pool has let it go): its value empties, later calls are
-- refused.
local doomed = BasePanel:create("ui/probe.json")
tolua.cast(doomed, "kt.Ref"):retain()
step(1)
doomed:delete()
check.fails(function() doomed:show() end, ": invalid 'self' in function 'show'$")
check.fails(function() BasePanel.hide(nil) end, ": invalid 'self' in function 'hide'$")

-- A panel the engine still holds is not the script's to delete: deleted from its own open
-- function, made this frame, or open on a parent. Each delete is refused and the panel lives on,
-- open where it was; the panel handed back is that live panel.
local HELD = "BasePanel:delete: the engine still holds this object (a parent lists it, or it was made this frame); "
    .. "delete only what the script alone holds"
local heard
panel_hooks = {open = function(opening) heard = check.errorText(function() opening:delete() end) end}
local selfDeleting = UIOperatorUtils:openScriptPanelByMediator("self_deleting", "BaseMediator", "ui/probe.json",
                                                               "hooked_panel")
panel_hooks = nil
check.eq(heard, HELD, "deleted from its own open function")
check.eq(tolua.isnull(selfDeleting), false, "the panel handed back lives")
check.truthy(rawequal(UIOperatorUtils:getPanelByMediator("self_deleting"), selfDeleting), "the mediator's panel")
check.truthy(rawequal(tolua.cast(selfDeleting, "kt.Node"):getParent(), uiLayer), "still open on the UI layer")
step(1)
local fresh = BasePanel:create("ui/probe.json")
check.eq(check.errorText(function() fresh:delete() end), HELD, "made this frame")
check.eq(check.errorText(function() selfDeleting:delete() end), HELD, "open, a frame later")
step(1)
check.eq(tolua.isnull(fresh), true, "the frame let the new panel go")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "self_deleting")
check.eq(takeOperated(), "1:self_deleting,2:")
check.eq(uiLayer:getChildrenCount(), 0, "closed: the panel and its layout left")
step(1)
check.eq(tolua.isnull(selfDeleting), true, "freed once closed")

holder:removeFromParent()
check.eq(table.concat(panel_calls, ","), "file,init BasePanel,open BasePanel,close BasePanel",
         "a panel leaves the stage with its parent")
step(1)

-- ---- through the loading screen ------------------------------------------------------------

-- The loading screen's mediator becomes the current one, holding where to go next.
facade:translateSceneThroughLoading("MainMediator", "GameScene")
step(1)
check.eq(facade:getCurrentSceneMediator():getRuntimeMediator().m_lpszClassName, "TranslateSceneMediator")
check.eq(type(facade:getCurrentSceneMediator():getUserData()), "userdata", "the record it owns")

files:setSearchPaths(searchPaths)
