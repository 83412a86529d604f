-- A refusal belongs to the call the script made: a handler that makes a refused call from inside
-- an engine call gets the error itself, and the engine call around it goes on and succeeds.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
step(1)

local node = kt.Node:create()
local seen, entered = nil, 0
node:registerScriptHandler(function(event)
    if event == "enter" then
        entered = entered + 1
        seen = check.errorText(function() node:addChild(node) end)
    end
end)
check.eq(check.errorText(function() scene:addChild(node) end), nil, "the add the script made succeeds")
check.eq(seen, "kt.Node:addChild: the node already has a parent; remove it from that parent first",
         "the handler's own call is refused")
check.eq(node:getParent(), scene, "the node is in the scene")
check.eq(entered, 1, "entered once")
check.eq(node:getChildrenCount(), 0, "the refused add changed nothing")
node:removeFromParent()

-- A refusal raised once does not come back as the error of a later call.
local held = kt.Node:create()
scene:addChild(held)
local other = kt.Node:create()
held:addChild(other)
check.eq(pcall(function() scene:addChild(other) end), false, "the second add is refused")
check.eq(check.errorText(function() scene:getChildrenCount() end), nil, "the next call is clean")
check.eq(check.errorText(function() other:removeFromParent() end), nil, "and so is a later one")
check.eq(other:getParent(), nil, "which did its work")

-- An engine call that is refused while a handler it runs catches refusals of its own: each call
-- raises its own reason, the engine call's no less than the handler's.
local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local ITSELF = "kt.Node:addChild: a node cannot be added to itself"
local CYCLE = "kt.Node:addChild: the node is an ancestor of this one; adding it would make a cycle"
local holder = kt.Node:create()
scene:addChild(holder)

-- The handler's refusals, caught: a node added to itself, then (with two) to its own child.
local function refusing(count)
    return function(seen)
        local node, child = kt.Node:create(), kt.Node:create()
        node:addChild(child)
        seen[#seen + 1] = check.errorText(function() node:addChild(node) end)
        if count > 1 then
            seen[#seen + 1] = check.errorText(function() child:addChild(node) end)
        end
    end
end

-- A toggle whose next item is held elsewhere, its tap handler running the handler given.
local function toggleActivated(handler, seen)
    local nextItem = kt.MenuItemFont:create("next")
    local toggle = kt.MenuItemToggle:create(kt.MenuItemFont:create("shown"), nextItem)
    holder:addChild(nextItem)
    toggle:registerScriptTapHandler(function() handler(seen) end)
    return function() toggle:activate() end, "kt.MenuItem:activate: " .. HAS_PARENT
end

-- A rich text laid out by the script: its first element's node is held elsewhere, its second
-- element's node runs the handler given as it enters.
local function richTextLaidOut(handler, seen)
    local white = {r = 255, g = 255, b = 255}
    local rich = ktui.RichText:create()
    holder:addChild(rich)
    local taken, entering = kt.Node:create(), kt.Node:create()
    rich:pushBackElement(ktui.RichElementCustomNode:create(1, white, 255, taken))
    rich:pushBackElement(ktui.RichElementCustomNode:create(2, white, 255, entering))
    holder:addChild(taken)
    entering:registerScriptHandler(function(event)
        if event == "enter" then
            handler(seen)
        end
    end)
    return function() rich:formatText() end, "ktui.RichText:formatText: " .. HAS_PARENT
end

-- {name, the engine call, the handler, what the handler's calls raise}
local nested = {
    {"a toggle's activate, its handler catching one refusal", toggleActivated, refusing(1), {ITSELF}},
    {"a toggle's activate, its handler catching two", toggleActivated, refusing(2), {ITSELF, CYCLE}},
    {"a rich text's layout, a node's enter handler catching one", richTextLaidOut, refusing(1), {ITSELF}},
}
for _, row in ipairs(nested) do
    local name, make, handler, inner = row[1], row[2], row[3], row[4]
    local seen = {}
    local call, outer = make(handler, seen)
    check.eq(check.errorText(call), outer, name .. ": the engine call's error")
    check.eq(table.concat(seen, " | "), table.concat(inner, " | "), name .. ": the handler's errors")
    check.eq(check.errorText(function() holder:getChildrenCount() end), nil, name .. ": the next call is clean")
    holder:removeAllChildren()
end
stage.settle()
