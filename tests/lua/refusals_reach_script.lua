-- Refusals the engine makes under the hand-written bindings reach the script as the error a
-- generated binding raises ("<lua class>:<function>: reason"), and a refused call changes nothing:
-- a container's create keeps nothing, a setter that swaps a child in keeps the old one.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()

local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local nan = 0 / 0
local inf = math.huge

-- A node that lives in holder, as anything the script placed elsewhere does.
local holder = kt.Node:create()
scene:addChild(holder)
local function held(node)
    holder:addChild(node)
    return node
end

local function label(text)
    return kt.Label:createWithSystemFont(text, "", 12)
end

local function item()
    return kt.MenuItemFont:create("item")
end

-- ---- refusals that returned as if they worked ---------------------------------------------------

-- Each case: a setup giving the call and a check of what must be left as it was.
local silent = {
    {"Menu:create of a held item", function()
        local heldItem, free = held(item()), item()
        return function() return kt.Menu:create(free, heldItem) end, "kt.Menu:create: " .. HAS_PARENT, function()
            check.eq(heldItem:getParent(), holder, "the held item stays")
            check.eq(free:getParent(), nil, "the free item is kept by nothing")
        end
    end},
    {"MenuItemToggle:create of a held first item", function()
        local a, b = held(item()), item()
        return function() return kt.MenuItemToggle:create(a, b) end, "kt.MenuItemToggle:create: " .. HAS_PARENT,
            function()
                check.eq(a:getParent(), holder, "the held item stays")
                check.eq(b:getParent(), nil, "the other is kept by nothing")
            end
    end},
    {"MenuItemToggle:create of a held later item", function()
        local a, b = item(), held(item())
        return function() return kt.MenuItemToggle:create(a, b) end, "kt.MenuItemToggle:create: " .. HAS_PARENT,
            function()
                check.eq(a:getParent(), nil, "the free item is kept by nothing")
                check.eq(b:getParent(), holder, "the held item stays")
            end
    end},
    -- The toggle keeps cycling through the items it holds, and its disabling leaves the refused
    -- item alone.
    {"MenuItemToggle:addSubItem of a held item", function()
        local toggle, refused = kt.MenuItemToggle:create(item(), item()), held(item())
        return function() return toggle:addSubItem(refused) end, "kt.MenuItemToggle:addSubItem: " .. HAS_PARENT,
            function()
                check.eq(refused:getParent(), holder, "the held item stays")
                local seen = {}
                for _ = 1, 3 do
                    toggle:activate()
                    seen[#seen + 1] = toggle:getSelectedIndex()
                end
                check.eq(table.concat(seen, ","), "1,0,1", "the toggle cycles through its own items")
                toggle:setEnabled(false)
                check.truthy(refused:isEnabled(), "the held item stays enabled")
            end
    end},
    {"MenuItemToggle:addSubItem of the toggle itself", function()
        local toggle = kt.MenuItemToggle:create(item())
        return function() return toggle:addSubItem(toggle) end,
            "kt.MenuItemToggle:addSubItem: a node cannot be added to itself", function()
                toggle:activate()
                check.eq(toggle:getSelectedIndex(), 0, "the toggle has its one item")
            end
    end},
    {"MenuItemToggle:addSubItem of the toggle that shows it", function()
        local inner = kt.MenuItemToggle:create(item())
        local outer = kt.MenuItemToggle:create(inner)
        return function() return inner:addSubItem(outer) end,
            "kt.MenuItemToggle:addSubItem: the node is an ancestor of this one; adding it would make a cycle",
            function()
                check.eq(outer:getParent(), nil, "the outer toggle stays free")
                check.eq(inner:getParent(), outer, "the inner toggle stays shown in it")
                inner:activate()
                check.eq(inner:getSelectedIndex(), 0, "the inner toggle has its one item")
            end
    end},
    {"LayerMultiplex:create of a held first layer", function()
        local l1, l2 = held(kt.Layer:create()), kt.Layer:create()
        return function() return kt.LayerMultiplex:create(l1, l2) end, "kt.LayerMultiplex:create: " .. HAS_PARENT,
            function()
                check.eq(l1:getParent(), holder, "the held layer stays")
                check.eq(l2:getParent(), nil, "the free layer is kept by nothing")
            end
    end},
    {"LayerMultiplex:create of a held later layer", function()
        local l1, l2 = kt.Layer:create(), held(kt.Layer:create())
        return function() return kt.LayerMultiplex:create(l1, l2) end, "kt.LayerMultiplex:create: " .. HAS_PARENT,
            function()
                check.eq(l1:getParent(), nil, "the free layer is kept by nothing")
                check.eq(l2:getParent(), holder, "the held layer stays")
            end
    end},
    {"MenuItemLabel:create of a held label", function()
        local text = held(label("AB"))
        text:setAnchorPoint({x = 0.5, y = 0.5})
        return function() return kt.MenuItemLabel:create(text) end, "kt.MenuItemLabel:create: " .. HAS_PARENT,
            function()
                check.eq(text:getParent(), holder, "the label stays")
                check.eq(text:getAnchorPoint().x, 0.5, "the label is not moved")
            end
    end},
    {"MenuItemSprite:create of a held normal image", function()
        local normal, selected = held(kt.Node:create()), kt.Node:create()
        return function() return kt.MenuItemSprite:create(normal, selected) end,
            "kt.MenuItemSprite:create: " .. HAS_PARENT, function()
                check.eq(normal:getParent(), holder, "the normal image stays")
                check.truthy(normal:isVisible(), "the normal image is not hidden")
                check.eq(selected:getParent(), nil, "the selected image is kept by nothing")
            end
    end},
    {"DrawNode:drawCardinalSpline beyond the segment bound", function()
        local draw = kt.DrawNode:create()
        local points = {{x = 0, y = 0}, {x = 10, y = 10}, {x = 20, y = 0}}
        return function() return draw:drawCardinalSpline(points, 0.5, 65537, {r = 1, g = 1, b = 1, a = 1}) end,
            "kt.DrawNode:drawCardinalSpline: 65537 segments are more than a curve is drawn with; use at most 65536",
            function() check.eq(draw:getChildrenCount(), 0, "nothing else happens") end
    end},
    {"DrawNode:drawCatmullRom beyond the segment bound", function()
        local draw = kt.DrawNode:create()
        local points = {{x = 0, y = 0}, {x = 10, y = 10}, {x = 20, y = 0}}
        return function() return draw:drawCatmullRom(points, 70000, {r = 1, g = 1, b = 1, a = 1}) end,
            "kt.DrawNode:drawCatmullRom: 70000 segments are more than a curve is drawn with; use at most 65536",
            function() check.eq(draw:getChildrenCount(), 0, "nothing else happens") end
    end},
    {"Sequence:create of durations summing to NaN", function()
        -- An interval action set below zero acts as zero; an instant one keeps what it is given.
        local long, negative = kt.DelayTime:create(1), kt.Show:create()
        long:setDuration(inf)
        negative:setDuration(-inf)
        return function() return kt.Sequence:create(long, negative) end,
            "kt.Sequence:create: the duration is not a number", function() end
    end},
    {"Node:scheduleUpdateWithPriorityLua at a NaN priority", function()
        local node = held(kt.Node:create())
        local calls = 0
        return function() return node:scheduleUpdateWithPriorityLua(function() calls = calls + 1 end, nan) end,
            "kt.Node:scheduleUpdateWithPriorityLua: argument 2 (priority) is not a finite number", function()
                step(2)
                check.eq(calls, 0, "nothing is scheduled")
            end
    end},
    {"DrawNode:setBlendFunc of an infinite factor", function()
        local draw = kt.DrawNode:create()
        local before = draw:getBlendFunc()
        return function() return draw:setBlendFunc(1, inf) end,
            "kt.DrawNode:setBlendFunc: argument 2 (dst) is not a finite number", function()
                check.eq(draw:getBlendFunc().dst, before.dst, "the blend function stays")
            end
    end},
}
-- The forms of a parallax node's addChild that carry no ratio and offset.
for _, form in ipairs({
    {"addChild(node)", function(p, n) return p:addChild(n) end},
    {"addChild(node, z)", function(p, n) return p:addChild(n, 2) end},
    {"addChild(node, z, tag)", function(p, n) return p:addChild(n, 2, 7) end},
    {"addChild(node, z, name)", function(p, n) return p:addChild(n, 2, "n") end},
}) do
    silent[#silent + 1] = {"ParallaxNode:" .. form[1], function()
        local parallax, node = held(kt.ParallaxNode:create()), kt.Node:create()
        return function() return form[2](parallax, node) end,
            "kt.ParallaxNode:addChild: a parallax child needs its ratio and offset; use addChild(child, zOrder, "
                .. "ratio, offset)", function()
                check.eq(node:getParent(), nil, "the child stays out")
                check.eq(parallax:getChildrenCount(), 0, "the parallax node has no child")
            end
    end}
end

for _, case in ipairs(silent) do
    local call, text, unchanged = case[2]()
    local results = {pcall(call)}
    local message = not results[1] and tostring(results[2]):gsub('^%[string "[^"]*"%]:%d+: ', "") or nil
    check.eq(message, text, case[1])
    unchanged()
end
holder:removeAllChildren()
stage.settle()

-- ---- refused setters change nothing -------------------------------------------------------------

-- Each case: the container, its current child, the refused call and a check of the container's own
-- record of that child. The node swapped in is held elsewhere.
local setters = {
    {"MenuItemLabel:setLabel", function()
        local old = label("old")
        local menuItem = kt.MenuItemLabel:create(old)
        local foreign = held(label("foreign"))
        return menuItem, old, function() menuItem:setLabel(foreign) end,
            function() check.eq(menuItem:getLabel(), old, "getLabel") end
    end},
    {"MenuItemSprite:setNormalImage", function()
        local old = kt.Node:create()
        local menuItem = kt.MenuItemSprite:create(old, kt.Node:create())
        local foreign = held(kt.Node:create())
        return menuItem, old, function() menuItem:setNormalImage(foreign) end, function()
            check.eq(menuItem:getNormalImage(), old, "getNormalImage")
            check.truthy(foreign:isVisible(), "the foreign node is not hidden")
        end
    end},
    {"MenuItemSprite:setSelectedImage", function()
        local old = kt.Node:create()
        local menuItem = kt.MenuItemSprite:create(kt.Node:create(), old)
        local foreign = held(kt.Node:create())
        return menuItem, old, function() menuItem:setSelectedImage(foreign) end, function()
            check.eq(menuItem:getSelectedImage(), old, "getSelectedImage")
            check.truthy(foreign:isVisible(), "the foreign node is not hidden")
        end
    end},
    {"MenuItemSprite:setDisabledImage", function()
        local old = kt.Node:create()
        local menuItem = kt.MenuItemSprite:create(kt.Node:create(), kt.Node:create(), old)
        local foreign = held(kt.Node:create())
        return menuItem, old, function() menuItem:setDisabledImage(foreign) end, function()
            check.eq(menuItem:getDisabledImage(), old, "getDisabledImage")
            check.truthy(foreign:isVisible(), "the foreign node is not hidden")
        end
    end},
    -- The other sub-item or layer was placed elsewhere after its container was made.
    {"MenuItemToggle:setSelectedIndex", function()
        local shown, other = item(), item()
        local toggle = kt.MenuItemToggle:create(shown, other)
        held(other)
        return toggle, shown, function() toggle:setSelectedIndex(1) end,
            function() check.eq(toggle:getSelectedIndex(), 0, "getSelectedIndex") end
    end},
    {"LayerMultiplex:switchTo", function()
        local shown, other = kt.Layer:create(), kt.Layer:create()
        local multiplex = kt.LayerMultiplex:create(shown, other)
        held(other)
        return multiplex, shown, function() multiplex:switchTo(1) end,
            function() check.eq(multiplex:getCurrentLayerIndex(), 0, "getCurrentLayerIndex") end
    end},
    {"LayerMultiplex:switchToAndReleaseMe", function()
        local shown, other = kt.Layer:create(), kt.Layer:create()
        local multiplex = kt.LayerMultiplex:create(shown, other)
        held(other)
        return multiplex, shown, function() multiplex:switchToAndReleaseMe(1) end,
            function() check.eq(multiplex:getCurrentLayerIndex(), 0, "getCurrentLayerIndex") end
    end},
}

for _, case in ipairs(setters) do
    local name = case[1]
    local container, old, set, same = case[2]()
    scene:addChild(container)
    local children = container:getChildrenCount()
    check.eq(check.errorText(set), "kt." .. name .. ": " .. HAS_PARENT, name)
    check.eq(old:getParent(), container, name .. ": the old child stays")
    check.eq(container:getChildrenCount(), children, name .. ": the children stay")
    same()
    -- Nothing freed under the container: the old child is still drawn and still there a frame later.
    stage.settle()
    check.truthy(not tolua.isnull(old), name .. ": the old child is alive")
    check.eq(old:getParent(), container, name .. ": the old child stays after a frame")
    container:removeFromParent()
    holder:removeAllChildren()
end
stage.settle()

-- ---- a label refused by an item is never the item's ----------------------------------------------

-- The item once named the label without holding it: after its parent let it go, setString wrote
-- into freed memory.
do
    local text = held(label("AB"))
    local ok, made = pcall(function() return kt.MenuItemLabel:create(text) end)
    if ok and made then
        scene:addChild(made)
    end
    holder:removeChild(text, true)
    text = nil
    stage.settle()
    if ok and made then
        made:setString("CD")
        check.eq(made:getLabel(), nil, "the item names no label it does not hold")
    end
    check.eq(ok, false, "the create fails")
end
