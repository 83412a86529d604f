-- The game API's calls that the engine turns down: each raises "Class:member: reason", as the engine's
-- own bindings do, and changes nothing.
local check = require "support.check"
local game = require "support.game_stage"

local facade, scene = game.start({"base"})
local mediator = tolua.cast(facade:getCurrentSceneMediator(), "BaseSceneMediator")
local stage = tolua.cast(scene:getStage(), "kt.Scene")

local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local CYCLE = "the node is an ancestor of this one; adding it would make a cycle"
local ITSELF = "a node cannot be added to itself"

-- ---- the scene mediator's layers ---------------------------------------------------------

-- Each case: member, the layer it adds to, the node it is given (made fresh), the error.
local holder = kt.Node:create()
stage:addChild(holder)
local function heldNode()
    local node = kt.Node:create()
    holder:addChild(node)
    return node
end
local function theStage()
    return stage
end
local adds = {
    {"addWidget", "getUILayer", heldNode, HAS_PARENT},
    {"addTips", "getTipLayer", heldNode, HAS_PARENT},
    {"addGuide", "getGuidLayer", heldNode, HAS_PARENT},
    {"addWidget", "getUILayer", theStage, CYCLE},
    {"addGuide", "getGuidLayer", theStage, CYCLE},
}
for _, case in ipairs(adds) do
    local what = case[1] .. " of " .. case[4]
    local layer = tolua.cast(scene[case[2]](scene), "kt.Layer")
    local before = layer:getChildrenCount()
    local node = case[3]()
    local parent = node:getParent()
    check.eq(check.errorText(function() mediator[case[1]](mediator, node) end),
             "BaseSceneMediator:" .. case[1] .. ": " .. case[4], what)
    check.truthy(rawequal(node:getParent(), parent), what .. ": the node stays where it was")
    check.eq(layer:getChildrenCount(), before, what .. ": the layer takes nothing")
end

-- The member-less node type and the derived mediators raise it too.
local node = heldNode()
check.eq(check.errorText(function() mediator:addTips(tolua.cast(node, "kite::Node")) end),
         "BaseSceneMediator:addTips: " .. HAS_PARENT, "a kite::Node value")
check.eq(check.errorText(function() tolua.cast(mediator, "MainMediator"):addWidget(node) end),
         "BaseSceneMediator:addWidget: " .. HAS_PARENT, "through MainMediator")
check.truthy(rawequal(node:getParent(), holder))

-- A free node is still added, and the state after a refusal is sound.
local free = kt.Node:create()
mediator:addWidget(free)
check.truthy(rawequal(free:getParent(), tolua.cast(scene:getUILayer(), "kt.Layer")), "a free node is added")
mediator:removeWidget(free)
check.eq(free:getParent(), nil)

-- ---- a panel's open ----------------------------------------------------------------------

-- Each case: what, the parent it opens on (given the panel's layout), the error. The panel's layout
-- is not the panel's child, so both adds are asked first: nothing is added, the layout stays hidden
-- and the open function is not called.
panel_calls = {}
local opens = {
    {"a node inside the panel's own layout", function(layout)
        local inner = ktui.Layout:create()
        layout:addChild(inner)
        return inner
    end, CYCLE},
    {"a node deep inside it", function(layout)
        local middle = ktui.Layout:create()
        local inner = kt.Node:create()
        layout:addChild(middle)
        middle:addChild(inner)
        return inner
    end, CYCLE},
    {"the layout itself", function(layout) return layout end, ITSELF},
    {"a parent, with the layout taken elsewhere by the script", function(layout)
        kt.Node:create():addChild(layout)
        local parent = kt.Node:create()
        stage:addChild(parent)
        return parent
    end, HAS_PARENT},
}
for _, case in ipairs(opens) do
    local panel = BasePanel:create("ui/probe.json", "recording_panel")
    local layout = tolua.cast(panel:getRootLayout(), "ktui.Widget")
    local parent = case[2](layout)
    local layoutParent = layout:getParent()
    local children = parent:getChildrenCount()
    local calls = #panel_calls
    check.eq(check.errorText(function() panel:open(parent) end), "BasePanel:open: " .. case[3], case[1])
    check.eq(tolua.cast(panel, "kt.Node"):getParent(), nil, case[1] .. ": the panel is not added")
    check.truthy(rawequal(layout:getParent(), layoutParent), case[1] .. ": the layout stays where it was")
    check.eq(parent:getChildrenCount(), children, case[1] .. ": the parent takes nothing")
    check.eq(layout:isVisible(), false, case[1] .. ": the layout stays hidden")
    check.eq(#panel_calls, calls, case[1] .. ": the open function is not called")
end

-- After a refused open the panel opens where it may.
local panel = BasePanel:create("ui/probe.json")
local layout = tolua.cast(panel:getRootLayout(), "ktui.Widget")
local inner = ktui.Layout:create()
layout:addChild(inner)
check.fails(function() panel:open(inner) end, "BasePanel:open: " .. CYCLE)
local parent = kt.Node:create()
stage:addChild(parent)
check.eq(panel:open(parent), true, "open where it may")
check.eq(parent:getChildrenCount(), 2, "the panel and its layout")
check.eq(layout:isVisible(), true)
step(1)

-- ---- a panel opened through a mediator, placed by its own init function ----------------------

-- Each case: what, the opening call (given the mediator name), what the init function places in a
-- node of the script (given the panel). The open is refused: no mediator is registered,
-- "gFn_on_operate_panel" hears nothing, the open function is not called and what the init function
-- placed stays where it put it.
local operated = {}
function gFn_on_operate_panel(op, name)
    operated[#operated + 1] = op .. ":" .. name
end
local function openScript(name)
    return UIOperatorUtils:openScriptPanelByMediator(name, "BaseMediator", "ui/probe.json", "hooked_panel")
end
-- The record of "BasePanel" keeps the names openScript gave it.
local function openByClass(name)
    return UIOperatorUtils:openPanelByMediator("BasePanel", "BaseMediator", EUI_GUI, name)
end
local function thePanel(panel)
    return tolua.cast(panel, "kt.Node")
end
local function itsLayout(panel)
    return tolua.cast(panel:getRootLayout(), "ktui.Widget")
end
local placedByInit = {
    {"openScriptPanelByMediator, the panel placed", "openScriptPanelByMediator", openScript, thePanel},
    {"openScriptPanelByMediator, its layout placed", "openScriptPanelByMediator", openScript, itsLayout},
    {"openPanelByMediator, the panel placed", "openPanelByMediator", openByClass, thePanel},
    {"openPanelByMediator, its layout placed", "openPanelByMediator", openByClass, itsLayout},
}
local uiLayer = tolua.cast(scene:getUILayer(), "kt.Layer")
for i, case in ipairs(placedByInit) do
    local what, member, openIt, placed = case[1], case[2], case[3], case[4]
    local name = "placed_" .. i
    local place = kt.Node:create()
    stage:addChild(place)
    local node, opened
    panel_hooks = {
        init = function(panel)
            node = placed(panel)
            place:addChild(node)
        end,
        open = function() opened = true end,
    }
    local layerChildren = uiLayer:getChildrenCount()
    operated = {}
    check.eq(check.errorText(openIt, name), "UIOperatorUtils:" .. member .. ": " .. HAS_PARENT, what)
    panel_hooks = nil
    check.eq(facade:hasMediator(name), false, what .. ": no mediator is registered")
    check.eq(UIOperatorUtils:getPanelByMediator(name), nil, what .. ": no panel by that name")
    check.eq(table.concat(operated, ","), "", what .. ": nothing is announced")
    check.eq(opened, nil, what .. ": the open function is not called")
    check.eq(uiLayer:getChildrenCount(), layerChildren, what .. ": the UI layer takes nothing")
    check.truthy(rawequal(node:getParent(), place), what .. ": what the init function placed stays")
    check.eq(node:isVisible(), false, what .. ": and stays hidden")
    place:removeFromParent()
    step(1)
end

-- Opened where it may, the same panel is registered and announced.
operated = {}
check.eq(tolua.type(openScript("placed_none")), "BasePanel", "a panel its init function leaves alone")
check.eq(facade:hasMediator("placed_none"), true)
check.eq(table.concat(operated, ","), "1:placed_none")
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "placed_none")
step(1)
